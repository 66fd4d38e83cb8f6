/*
 * Keeps one of several pages visible, following the value of a controlling control. A notification
 * from that control leads through ShowCurrentPage to ShowPage, while SetValue writes the control
 * first and then goes to ShowPage itself. A page's index is its place in the order of AddPage
 * calls.
 */
#include "kiv/controls/kiv_active_rect_switcher.h"

#include "kiv/gui/kiv_control.h"

namespace {
void ShowWithParent(KivActiveRect* page, bool show) {
  page->Show(show);
  if (KivActiveRect* parent = page->GetParentRect()) parent->Invalidate(nullptr, true);
}
}  // namespace

bool KivActiveRectSwitcher::Create(KivActiveRect* parent, const KivPoint* position,
                                   const KivSize* size, int32_t user_id) {
  if (!parent || !position || !size) return false;
  return KivActiveRect::Create(parent, position, size, nullptr, nullptr, user_id, nullptr,
                               KivBackground());
}

void KivActiveRectSwitcher::AddPage(KivActiveRect* page) {
  if (!page) return;
  pages_.push_back(page);
  const bool current = control_ && control_->GetValue() == static_cast<int32_t>(pages_.size() - 1);
  page->Show(current);
}

int32_t KivActiveRectSwitcher::GetValue() const { return control_ ? control_->GetValue() : 0; }

void KivActiveRectSwitcher::SetValue(int32_t index) {
  if (!control_) return;
  control_->SetValue(index);
  // The value is read back because the control may have altered the index, for example by clamping
  // it.
  ShowPage(control_->GetValue());
}

void KivActiveRectSwitcher::ShowCurrentPage() {
  if (!control_) return;
  const int32_t index = control_->GetValue();
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return;
  if (pages_[index]->IsVisible()) return;
  ShowPage(index);
}

void KivActiveRectSwitcher::ShowPage(int32_t index) {
  // Tested before anything is hidden, so a value without a page, such as 3 with three pages,
  // leaves the current page showing.
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return;
  for (KivActiveRect* page : pages_) ShowWithParent(page, false);
  ShowWithParent(pages_[index], true);
}

bool KivActiveRectSwitcher::Notify(const KivNotification& notification) {
  const bool from_control =
      control_ && notification.sender == static_cast<KivActiveRect*>(control_);
  if (from_control && (notification.code == kiv_notify_value_changed ||
                       notification.code == kiv_notify_button_state)) {
    // Showing a page may end in the destruction of the switcher, after which its members must not
    // be touched.
    LifeGuard guard(this);
    ShowCurrentPage();
    if (!guard.Alive()) return true;
  }
  if (!from_control || pass_on_) NotifyParent(notification);
  return true;
}
