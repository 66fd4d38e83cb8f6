/*
 * Draws a bar with a line along its top and bottom edges and owns the child controls it creates.
 * Each Add method allocates a child, creates it inside the toolbar and hands both results to Keep,
 * which either records the child in owned_ or disposes of it and answers null. Destroy and the
 * destructor empty owned_ through DeleteChildren, so a recorded child is destroyed and deleted
 * once.
 */
#include "kiv/controls/kiv_toolbar.h"

#include <new>

#include "kiv/controls/kiv_bmp_menu_button.h"
#include "kiv/controls/kiv_notify_active_rect.h"
#include "kiv/controls/kiv_static_text.h"

KivToolbar::~KivToolbar() { DeleteChildren(); }

bool KivToolbar::Create(void* owner, KivActiveRect* parent, const KivPoint& position,
                        const KivSize& size) {
  owner_ = owner;
  return KivActiveRect::Create(parent, &position, &size, nullptr, nullptr, -1, nullptr,
                               KivBackground(KivBackground::kFace));
}

template <typename Child>
Child* KivToolbar::Keep(Child* child, bool created) {
  // Add is reached only for a child that was created. A negative index from it counts as failure
  // too, and the child is then disposed of below.
  if (child && created && owned_.Add(child) >= 0) return child;
  if (child) {
    child->Destroy();
    delete child;
  }
  return nullptr;
}

KivActiveRect* KivToolbar::AddStaticText(const KivPoint& position, const KivSize& size,
                                         int32_t user_id, const char* text) {
  auto* child = new (std::nothrow) KivStaticText;
  return Keep(child, child && child->Create(this, position, size, user_id, text));
}

KivNotifyActiveRect* KivToolbar::AddNotifyRect(const KivPoint& position, const KivSprite* sprite) {
  auto* child = new (std::nothrow) KivNotifyActiveRect;
  return Keep(child, child && child->CreateAt(this, &position, nullptr, sprite, -1, nullptr));
}

KivBmpMenuButton* KivToolbar::AddMenuButton(const KivPoint& position, const KivSprite* sprite,
                                            KivMenu* menu) {
  auto* child = new (std::nothrow) KivBmpMenuButton;
  return Keep(child, child && child->Create(this, &position, sprite, menu, -1));
}

void KivToolbar::Paint(const KivRectangle& area) {
  KivActiveRect::Paint(area);
  const KivSize& size = GetSize();
  // For a size of 200 by 30 the lines run from (0, 0) to (199, 0) and from (0, 29) to (199, 29).
  DrawLines(area, KivColour(0x8000, 0x8000, 0x8000),
            {{KivPoint(0, 0), KivPoint(size.width - 1, 0)},
             {KivPoint(0, size.height - 1), KivPoint(size.width - 1, size.height - 1)}});
}

void KivToolbar::DeleteChildren() {
  // Backwards, so that removing an entry does not shift those still to be visited.
  for (int32_t i = owned_.GetCount() - 1; i >= 0; --i) {
    KivActiveRect* child = owned_.GetAt(i);
    owned_.RemoveAt(i);
    if (!child) continue;
    child->Destroy();
    delete child;
  }
}

void KivToolbar::Destroy() {
  DeleteChildren();
  owner_ = nullptr;
  KivActiveRect::Destroy();
}
