#pragma once
// The base of the instrument window's toolbars (Windows build): a rect in the system face colour
// with a grey line along its top and bottom, owning the children it adds (static texts, sprite
// areas that report presses, menu buttons). It is a subject and an observer, so that a toolbar
// can follow a document and be followed; what it observes is left to the subclass.

#include "kiv/gui/kiv_active_rect.h"
#include "kiv/core/kiv_array.h"
#include "kiv/core/kiv_msg.h"

class KivBmpMenuButton;
class KivMenu;
class KivNotifyActiveRect;

class KivToolbar : public KivActiveRect, public KivSubject, public KivObserver {
 public:
  using KivActiveRect::Enable;
  using KivActiveRect::IsEnabled;

  ~KivToolbar() override;

  // The owner is an opaque pointer for the subclass.
  bool Create(void* owner, KivActiveRect* parent, const KivPoint& position, const KivSize& size);

  // New children, owned by the toolbar; null when one cannot be made.
  KivActiveRect* AddStaticText(const KivPoint& position, const KivSize& size, int32_t user_id,
                               const char* text);
  KivNotifyActiveRect* AddNotifyRect(const KivPoint& position, const KivSprite* sprite);
  KivBmpMenuButton* AddMenuButton(const KivPoint& position, const KivSprite* sprite,
                                  KivMenu* menu);

  // Creates the toolbar's children; true by default.
  virtual bool Build() { return true; }
  // Shows the menu of one of the toolbar's buttons.
  virtual void ShowButtonMenu(KivActiveRect* button) = 0;

  void Paint(const KivRectangle& area) override;
  // Destroys and deletes every child it added, then the toolbar.
  void Destroy() override;

  void* GetOwner() const { return owner_; }
  const KivArray<KivActiveRect*>& GetOwnedChildren() const { return owned_; }

 private:
  // Keeps a child that was made; deletes one that was not (or cannot be kept).
  template <typename Child>
  Child* Keep(Child* child, bool created);
  void DeleteChildren();

  KivArray<KivActiveRect*> owned_;
  void* owner_ = nullptr;
};
