#pragma once
// The main window of the standalone program: a top-level window with the program's menu bar,
// its position kept between runs. Until the instrument window joins it, it shows what runs: the
// instrument and preset playing and the ports in use.
//
// Windows build only.

#include <memory>
#include <string>

#include "kiv/controls/kiv_static_text.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_window.h"

class VekStandalone;

class VekWindowStandalone : public KivWindow {
 public:
  // The instrument window's default client size.
  static constexpr int kDefaultWidth = 989;
  static constexpr int kDefaultHeight = 581;
  static constexpr char kTitle[] = "Lyrant ZR-3";
  static constexpr char kIconName[] = "Application";
  // Caption, system menu and minimise box; no maximise box, no sizing frame.
  static constexpr int kWindowFlags = 2;

  explicit VekWindowStandalone(VekStandalone* application);
  ~VekWindowStandalone() override;

  // Creates the window where it was last (the most-derived class's choice of size and title).
  virtual bool Open(bool show) = 0;
  // With processing suspended: the menu bar from the resources "IDR_MENU" and
  // "IDR_ACCELERATOR", the window, then its content. False after an error box.
  bool Create(bool show, const KivPoint& position, const KivSize& size, const char* title,
              const char* icon_name, int flags);
  // Keeps the window's position for the next run, then destroys it.
  void Destroy() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  // The window's timer: the content follows what plays.
  void OnTimer() override;

  VekStandalone* GetStandalone() const { return standalone_; }

  // The saved position as Open takes it, on this desktop.
  static KivPoint SavedPosition();

 private:
  // The lines that show what runs.
  bool CreateContent();
  std::string DescribeState() const;

  VekStandalone* standalone_;
  std::unique_ptr<KivMenuBar> menu_bar_;
  KivStaticText status_;
  std::string shown_;
};

// The program's window: the default size, the title and the icon.
class PrepatchedWindowStandalone : public VekWindowStandalone {
 public:
  using VekWindowStandalone::VekWindowStandalone;
  bool Open(bool show) override;
};
