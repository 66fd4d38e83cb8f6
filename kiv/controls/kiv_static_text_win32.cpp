/*
 * Wraps a STATIC window and hands its presses on to the parent. A toolkit press keeps its own
 * point, moved into the parent's coordinates; a click told by Windows through WM_COMMAND has no
 * point, so the centre stands in. Both paths ask for the focus first and go on only if the label
 * survived that.
 */
#include "kiv/controls/kiv_static_text.h"

#include "kiv/gui/kiv_window.h"

namespace {
// Without SS_NOTIFY the window would send no STN_CLICKED; SS_NOPREFIX shows an ampersand as it is.
constexpr DWORD kStaticStyle = SS_NOTIFY | SS_NOPREFIX;
}

bool KivStaticText::Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
                           int32_t user_id, const char* text) {
  const bool created = KivControl::Create(parent, position, &size, user_id, text, nullptr, 127);
  return CreateNativeWindow("STATIC", text, true, kStaticStyle) && created;
}

bool KivStaticText::OnLButtonDown(const KivPoint& point, KivModifiers modifiers) {
  LifeGuard guard(this);
  TakeFocus();
  if (!guard.Alive()) return true;
  KivActiveRect* parent = GetParentRect();
  return parent && parent->OnLButtonDown(point + GetPosition(), modifiers);
}

LRESULT KivStaticText::OnNativeMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && HIWORD(wparam) == STN_CLICKED) {
    LifeGuard guard(this);
    RequestFocus();
    KivActiveRect* parent = GetParentRect();
    if (guard.Alive() && parent) {
      const KivPoint centre(GetPosition().x + GetSize().width / 2,
                            GetPosition().y + GetSize().height / 2);
      parent->OnLButtonDown(centre, 0);
    }
  }
  return kiv_default_window_proc(window, message, wparam, lparam);
}
