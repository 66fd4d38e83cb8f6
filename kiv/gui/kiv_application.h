#pragma once
// The standalone program's application object, one per process (the first one built): the
// program's message loop with its idle hook, accelerators and tooltip tracking, the process and
// GUI-thread priorities, and the one tooltip popup. The program derives its application from it
// and supplies the main window, the start-up and the shutdown; plug-in windows have none.
//
// Everything here runs on the GUI thread. The native build has no message loop: its
// RunMessageLoop ends at once, as if the program had been asked to quit before it started.

#include <cstdint>
#include <string>

#include "kiv/gui/kiv_rectangle.h"
#include "kiv/gui/kiv_tooltip.h"
#include "kiv/gui/kiv_tooltip_tracker.h"
#include "kiv/services/kiv_timer.h"

class KivActiveRect;
class KivWindow;

class KivApplication : public KivTimerClient, private KivTooltipHost {
 public:
  static constexpr int kTooltipTextLength = 255;

  // The first application built becomes the process's application.
  KivApplication();
  ~KivApplication() override;
  KivApplication(const KivApplication&) = delete;
  KivApplication& operator=(const KivApplication&) = delete;

  // The process's application; null in a plug-in.
  static KivApplication* Instance();

  // Keeps the command line, makes the tooltip, starts the application, lowers the priorities so
  // that audio threads win, runs the loop and shuts down. False when the start failed (the loop
  // did not run and Shutdown was not called) or the application has no main window.
  virtual bool Run(const char* command_line);
  virtual void Cleanup();
  // The loop's queue is empty.
  virtual void OnIdle();
  // The window whose menu bar and handle the loop uses; closing it ends the loop.
  virtual KivWindow* GetMainWindow() = 0;
  virtual bool Start() { return true; }
  // Dispatches messages until WM_QUIT: answers 0 then (-1 when the system failed), with the
  // quit's exit code in GetExitCode.
  virtual int RunMessageLoop();
  virtual void Shutdown() {}

  void SetTooltipTiming(int show_delay, int display_time);
  // See KivTooltipTracker::Enable.
  void EnableTooltips(bool enable);
  bool AreTooltipsEnabled() const { return tracker_.IsEnabled(); }
  // The control under the screen point whose tooltip would show: the deepest visible, enabled
  // control there, or its first ancestor that has a tooltip text for the point.
  KivActiveRect* ControlAtPoint(const KivPoint& screen_point);
  // The loop's message (a MSG), before it is dispatched.
  void TrackTooltip(const void* message);
  // Windows call it on every mouse move: a tooltip shown goes, unless the loop has just tracked
  // this very move (then the tooltip rules have decided already).
  void HideTooltip();

  const std::string& GetCommandLineText() const { return command_line_; }
  int GetExitCode() const { return exit_code_; }
  KivTooltip& GetTooltip() { return tooltip_; }
  const KivTooltipTracker& GetTooltipTracker() const { return tracker_; }
  const KivPoint& GetPointerPosition() const { return pointer_; }

 protected:
  void SetExitCode(int exit_code) { exit_code_ = exit_code; }

 private:
  // KivTooltipHost, on the system's thread timers and the popup.
  uintptr_t StartTooltipTimer(int milliseconds) override;
  void KillTooltipTimer(uintptr_t timer_id) override;
  KivActiveRect* ControlAtPointer() override;
  bool HasActiveWindow() override;
  bool GetTooltipText(KivActiveRect* control, std::string* text) override;
  void ShowTooltipPopup(const std::string& text) override;
  void HideTooltipPopup() override;

  // The toolkit's fonts, where the platform draws.
  static void PrepareGraphics();
  // The control ControlAtPoint finds, and the point in its coordinates.
  KivActiveRect* FindControl(const KivPoint& screen_point, KivPoint* local);

  std::string command_line_;
  KivTooltip tooltip_;
  KivTooltipTracker tracker_;
  KivPoint pointer_;
  // The time and place of the last mouse move the loop tracked (see HideTooltip).
  uint32_t tracked_move_time_ = 0;
  KivPoint tracked_move_point_;
  bool tracked_move_ = false;
  int exit_code_ = 0;
};
