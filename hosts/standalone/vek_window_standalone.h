#pragma once
// The main window of the standalone program: the instrument window as a top-level window with
// the program's menu bar and a splitter between library browser and panel, opened where it was
// last. Its panels' reports are drained on the window's own timer.
//
// Windows build only.

#include "ui/window/vek_window.h"

class VekStandalone;

class VekWindowStandalone : public VekWindow {
 public:
  static constexpr char kTitle[] = "Lyrant ZR-3";
  static constexpr char kIconName[] = "Application";
  // Caption, system menu and minimise box; no maximise box, no sizing frame.
  static constexpr int kWindowFlags = 2;

  explicit VekWindowStandalone(VekStandalone* application);

  // Creates the window where it was last (the most-derived class's choice of size and title).
  virtual bool Open(bool show) = 0;
  // With processing suspended: the menu bar from the resources "IDR_MENU" and
  // "IDR_ACCELERATOR", the top-level window, then the instrument window's content over the
  // application's library, with a splitter. False after an error box.
  bool Create(bool show, const KivPoint& position, const KivSize& size, const char* title,
              const char* icon_name, int flags);

  VekStandalone* GetStandalone() const { return standalone_; }

  // The saved position as Open takes it, on this desktop: in the coordinates of the window's
  // placement, which are the work area's on Windows (so that a taskbar at the top or the left
  // does not move the window at every start).
  static KivPoint SavedPosition();

 protected:
  // A session that ends (logoff, shutdown) with the program open ends its process without
  // closing the window: asked whether it may end, and told that it ends, the window writes
  // where it stands and the application what it keeps for the next run.
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  // The document's panel reports arrive through the program's simple queue, drained on every
  // tick of this window's timer.
  VekParameterSetUI* CreateParameterSetUi(SynthDocument* document) override;
  bool IsStandalone() const override { return true; }

 private:
  void SaveSessionSettings();
  // Moves the window's normal place to the position, in placement coordinates (those
  // GetWindowPlacement gave when the position was saved).
  void PlaceAt(const KivPoint& position);

  VekStandalone* standalone_;
};
