/*
 * Decides when a tooltip appears and goes, from the loop's events and its idle moments. The two
 * timer ids carry the state, with 0 for a timer that is not running, and Track chooses its rules
 * by them. The last control is remembered even after its popup has timed out, so that OnIdle does
 * not start over for the same one.
 */
#include "kiv/gui/kiv_tooltip_tracker.h"

namespace {

// The message numbers of the system's loop.
constexpr unsigned kNcMouseMove = 0x00A0;
constexpr unsigned kNcFirstButton = 0x00A1;  // WM_NCLBUTTONDOWN
constexpr unsigned kNcLastButton = 0x00A9;   // WM_NCMBUTTONDBLCLK
constexpr unsigned kTimer = 0x0113;
constexpr unsigned kMouseMove = 0x0200;
constexpr unsigned kFirstButton = 0x0201;  // WM_LBUTTONDOWN
constexpr unsigned kLastButton = 0x0209;   // WM_MBUTTONDBLCLK

}  // namespace

KivTooltipEvent kiv_tooltip_event_of(unsigned message, bool has_window) {
  // A timer message with a window belongs to that window, not to the thread timers started here.
  if (message == kTimer) return has_window ? KivTooltipEvent::kOther : KivTooltipEvent::kTimer;
  if (message == kMouseMove) return KivTooltipEvent::kMouseMove;
  if (message == kNcMouseMove) return KivTooltipEvent::kNcMouseMove;
  if ((message >= kNcFirstButton && message <= kNcLastButton) ||
      (message >= kFirstButton && message <= kLastButton)) {
    return KivTooltipEvent::kButton;
  }
  return KivTooltipEvent::kOther;
}

void KivTooltipTracker::SetTiming(int show_delay, int display_time) {
  show_delay_ = show_delay;
  display_time_ = display_time;
}

void KivTooltipTracker::Enable(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // Turning on needs nothing more, since the next OnIdle can start the first wait.
  if (enabled) return;
  Kill(&show_timer_);
  Kill(&hide_timer_);
  host_->HideTooltipPopup();
  control_ = nullptr;
}

void KivTooltipTracker::OnIdle() {
  if (!enabled_ || show_timer_ != 0 || !host_->HasActiveWindow()) return;
  KivActiveRect* control = host_->ControlAtPointer();
  // If no timer could be made the id stays 0, and the next idle moment tries again.
  if (control && control != control_) show_timer_ = host_->StartTooltipTimer(show_delay_);
}

void KivTooltipTracker::Track(KivTooltipEvent event, uintptr_t timer_id) {
  if (!enabled_) return;
  if (hide_timer_ != 0) {
    TrackShown(event, timer_id);
  } else if (show_timer_ != 0) {
    TrackPending(event, timer_id);
  }
}

void KivTooltipTracker::TrackShown(KivTooltipEvent event, uintptr_t timer_id) {
  const bool own_timer = event == KivTooltipEvent::kTimer && timer_id == hide_timer_;
  // control_ stays set on this path, unlike when the pointer moves off the control below.
  if (own_timer || event == KivTooltipEvent::kButton || !host_->HasActiveWindow()) {
    Kill(&hide_timer_);
    host_->HideTooltipPopup();
    return;
  }
  if (event != KivTooltipEvent::kMouseMove && event != KivTooltipEvent::kNcMouseMove) return;
  Kill(&hide_timer_);
  if (host_->ControlAtPointer() != control_) {
    host_->HideTooltipPopup();
    control_ = nullptr;
    return;
  }
  // Still over its control: the tooltip stays for the whole display time again.
  hide_timer_ = host_->StartTooltipTimer(display_time_);
}

void KivTooltipTracker::TrackPending(KivTooltipEvent event, uintptr_t timer_id) {
  switch (event) {
    case KivTooltipEvent::kMouseMove:
      // Every move drops the pending timer and a later OnIdle can start a new one, so the delay
      // counts from the last move.
      Kill(&show_timer_);
      if (control_ && host_->ControlAtPointer() != control_) Hide();
      break;
    case KivTooltipEvent::kButton:
      Kill(&show_timer_);
      break;
    case KivTooltipEvent::kTimer:
      if (timer_id == show_timer_) {
        // A thread timer keeps firing until it is killed, and ShowNow is to run once per wait.
        Kill(&show_timer_);
        ShowNow();
      }
      break;
    default:
      break;
  }
}

void KivTooltipTracker::ShowNow() {
  if (!host_->HasActiveWindow()) return;
  KivActiveRect* control = host_->ControlAtPointer();
  if (control == control_) return;
  // Stored before the text is asked for, so a control without text is not tried again at each idle
  // moment.
  control_ = control;
  if (!control_) return;
  std::string text;
  if (!host_->GetTooltipText(control_, &text) || text.empty()) return;
  host_->ShowTooltipPopup(text);
  hide_timer_ = host_->StartTooltipTimer(display_time_);
}

void KivTooltipTracker::Kill(uintptr_t* timer) {
  // Takes the field's address so that the id is zeroed along with the timer; a repeated call then
  // does nothing.
  if (*timer != 0) host_->KillTooltipTimer(*timer);
  *timer = 0;
}

void KivTooltipTracker::Hide() {
  host_->HideTooltipPopup();
  control_ = nullptr;
}
