#pragma once
// The tooltip rules of the standalone program's message loop, apart from the system: idle ->
// show pending (the show timer runs) -> shown (the hide timer runs) -> idle. The loop hands the
// tracker every message before it is dispatched and tells it when its queue is empty; the
// tracker asks its host what the system knows (the control under the pointer, an active window,
// the control's text) and tells it what to do (thread timers, the popup).

#include <cstdint>
#include <string>

class KivActiveRect;

// What the loop's messages mean to the tooltips.
enum class KivTooltipEvent {
  kOther,
  kTimer,         // WM_TIMER of a thread timer (no window); the id comes along
  kMouseMove,     // WM_MOUSEMOVE
  kNcMouseMove,   // WM_NCMOUSEMOVE
  kButton,        // a button message of the client area or the frame
};

// A message number (and whether it has a window) as the tracker sees it.
KivTooltipEvent kiv_tooltip_event_of(unsigned message, bool has_window);

class KivTooltipHost {
 public:
  virtual ~KivTooltipHost() = default;
  // A thread timer of the period; its id, 0 when none could be made.
  virtual uintptr_t StartTooltipTimer(int milliseconds) = 0;
  virtual void KillTooltipTimer(uintptr_t timer_id) = 0;
  // The control under the last pointer position whose tooltip could be shown; null for none.
  virtual KivActiveRect* ControlAtPointer() = 0;
  virtual bool HasActiveWindow() = 0;
  // The control's tooltip text for the pointer position (at most 255 characters); false for
  // none.
  virtual bool GetTooltipText(KivActiveRect* control, std::string* text) = 0;
  // The popup with the text, just below the pointer; and hidden.
  virtual void ShowTooltipPopup(const std::string& text) = 0;
  virtual void HideTooltipPopup() = 0;
};

class KivTooltipTracker {
 public:
  static constexpr int kDefaultShowDelay = 400;
  static constexpr int kDefaultDisplayTime = 4000;

  explicit KivTooltipTracker(KivTooltipHost* host) : host_(host) {}

  // Milliseconds the pointer rests before the tooltip shows, and that it stays shown.
  void SetTiming(int show_delay, int display_time);
  // Nothing when the value does not change; turning them off kills both timers, hides the
  // tooltip and forgets its control. Off until the loop reads the setting.
  void Enable(bool enabled);
  // The loop's queue is empty: a resting pointer over a new control starts the show timer.
  void OnIdle();
  // Every message the loop takes, before it is dispatched.
  void Track(KivTooltipEvent event, uintptr_t timer_id);

  bool IsEnabled() const { return enabled_; }
  bool IsShowPending() const { return show_timer_ != 0; }
  bool IsShown() const { return hide_timer_ != 0; }
  KivActiveRect* GetControl() const { return control_; }
  int GetShowDelay() const { return show_delay_; }
  int GetDisplayTime() const { return display_time_; }

 private:
  void TrackShown(KivTooltipEvent event, uintptr_t timer_id);
  void TrackPending(KivTooltipEvent event, uintptr_t timer_id);
  void ShowNow();
  void Kill(uintptr_t* timer);
  void Hide();

  KivTooltipHost* host_;
  bool enabled_ = false;
  uintptr_t show_timer_ = 0;
  uintptr_t hide_timer_ = 0;
  KivActiveRect* control_ = nullptr;
  int show_delay_ = kDefaultShowDelay;
  int display_time_ = kDefaultDisplayTime;
};
