/*
 * Opens the program's main window at its saved place, fills it with the instrument's content and
 * saves its state when the session ends. SavedPosition supplies the place, Create builds the
 * window in a fixed order, and PlaceAt corrects it to placement coordinates. The window also
 * serves as the timer that drains its panels' parameter reports.
 */
#include "hosts/standalone/vek_window_standalone.h"

#include <new>

#include "hosts/standalone/standalone_window_place.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"
#include "hosts/standalone/vek_standalone.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/services/kiv_registry.h"
#include "vek/synth_document.h"
#include "vek/vek_processing_guard.h"

namespace {

constexpr char kSource[] = "vek_window_standalone";

}  // namespace

VekWindowStandalone::VekWindowStandalone(VekStandalone* application)
    : VekWindow(application), standalone_(application) {}

KivPoint VekWindowStandalone::SavedPosition() {
  int x = 0;
  int y = 0;
  KivRegistry* registry = kiv_registry();
  // Without a registry both flags are false and the window opens at 0, 0.
  const bool has_x = registry && registry->GetInt(kKivHiveCurrentUser, "WindowX", x);
  const bool has_y = registry && registry->GetInt(kKivHiveCurrentUser, "WindowY", y);
  // Stays all zero if the system call fails; the limits then give 0, 0 too.
  RECT work = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return standalone_window_position(has_x, x, has_y, y,
                                    KivSize(work.right - work.left, work.bottom - work.top));
}

bool VekWindowStandalone::Create(bool show, const KivPoint& position, const KivSize& size,
                                 const char* title, const char* icon_name, int flags) {
  // Lives to the end of the function, so it covers the early returns as well.
  VekProcessingGuard guard(standalone_, false);
  auto* menu_bar = new (std::nothrow) KivMenuBar();
  if (!menu_bar || !menu_bar->Load("IDR_MENU", "IDR_ACCELERATOR")) {
    delete menu_bar;
    kiv_error(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return false;
  }
  // The window owns the menu bar from here on, also when it cannot be made.
  SetMenuBar(menu_bar);
  // A failure from here on leaves what was made in place; VekStandalone::CloseMainWindow destroys
  // it later.
  if (!CreateTopLevel(nullptr, title, position, size, flags, menu_bar, icon_name)) return false;
  PlaceAt(position);
  Show(true);
  if (!Initialize(standalone_->GetDatabase(), true)) return false;
  if (show) ShowWindow(GetHandle(), SW_SHOW);
  return true;
}

LRESULT VekWindowStandalone::WindowProc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) {
  switch (message) {
    case WM_QUERYENDSESSION:
      SaveSessionSettings();
      return TRUE;
    case WM_ENDSESSION:
      // A zero wparam means that the session goes on after all, so nothing is written.
      if (wparam) SaveSessionSettings();
      return 0;
    default:
      return VekWindow::WindowProc(window, message, wparam, lparam);
  }
}

void VekWindowStandalone::SaveSessionSettings() {
  SaveWindowPlacement();
  standalone_->SaveSettings();
}

void VekWindowStandalone::PlaceAt(const KivPoint& position) {
  // Made at the position in screen coordinates; the placement's may lie elsewhere.
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(GetHandle(), &placement)) return;
  RECT& normal = placement.rcNormalPosition;
  // Shifts the rectangle without changing its size. With a taskbar 40 high at the top, a window
  // made at screen y 100 has a placement y of 60; for position 100 it moves down by 40.
  OffsetRect(&normal, position.x - normal.left, position.y - normal.top);
  placement.flags = 0;
  // Keeps a hidden window hidden, since SetWindowPlacement also applies the show state.
  placement.showCmd = IsWindowVisible(GetHandle()) ? SW_SHOWNORMAL : SW_HIDE;
  SetWindowPlacement(GetHandle(), &placement);
}

VekParameterSetUI* VekWindowStandalone::CreateParameterSetUi(SynthDocument* document) {
  auto* parameter_set = dynamic_cast<VekParameterSetStandalone*>(document->GetParameterSet());
  if (!parameter_set) return nullptr;
  auto* ui = new (std::nothrow) VekParameterSetUIStandalone(parameter_set);
  // The timer now calls this object on each tick, until its destructor detaches it; it must
  // therefore be deleted while the window still exists.
  if (ui) ui->AttachTimer(this);
  return ui;
}
