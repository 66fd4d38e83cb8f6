// Windows: the standalone program's top-level window, with its frame, menu bar and icon.

#include <windows.h>

#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/gui/kiv_menu.h"
#include "kiv/gui/kiv_window.h"
#include "kiv/gui/kiv_window_rules.h"
#include "kiv/platform/kiv_platform_services.h"
#include "kiv/services/kiv_resources_win32.h"

namespace {

constexpr int kIconFileSize = 64;

// The icon resource of the name (or of the name with ".ico"), else the file "<name>.ico" in the
// program's folder; null when there is none.
HICON LoadWindowIcon(const char* icon_name) {
  if (!icon_name || !*icon_name) return nullptr;
  const std::string file_name = std::string(icon_name) + ".ico";
  for (const char* resource : {icon_name, file_name.c_str()}) {
    if (HICON icon = LoadIconA(kiv_resource_module(), resource)) return CopyIcon(icon);
  }
  std::string path;
  if (!kiv_platform_module_file_name(nullptr, &path)) return nullptr;
  const size_t folder_end = path.find_last_of("\\/");
  path = (folder_end == std::string::npos ? std::string() : path.substr(0, folder_end + 1)) +
         file_name;
  return static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, kIconFileSize,
                                       kIconFileSize, LR_LOADFROMFILE));
}

KivFrameMetrics SystemFrameMetrics() {
  KivFrameMetrics metrics;
  metrics.fixed_frame.Set(GetSystemMetrics(SM_CXFIXEDFRAME), GetSystemMetrics(SM_CYFIXEDFRAME));
  metrics.sizing_frame.Set(GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
  metrics.caption = GetSystemMetrics(SM_CYCAPTION);
  metrics.menu = GetSystemMetrics(SM_CYMENU);
  return metrics;
}

}  // namespace

bool KivWindow::CreateTopLevel(KivWindow* owner, const char* title, const KivPoint& position,
                               const KivSize& size, int flags, KivMenuBar* menu_bar,
                               const char* icon_name) {
  if (GetHandle()) return false;  // created already
  if (size.width <= 0 || size.height <= 0) {
    kiv_error_text(nullptr, "kiv_window_win", __LINE__, kiv_text::kSurfaceCreation);
    return false;
  }
  if (icon_) DestroyIcon(icon_);
  icon_ = LoadWindowIcon(icon_name);
  // Until its content covers it, the client area shows the system's face colour.
  if (!BeginCreate(title, size, KivBackground(KivBackground::kFace))) return false;
  if (owner) {
    owner_ = owner;
    owner->AddChildWindow(this);
  }
  SetMainMenuBar(menu_bar);
  HMENU menu = menu_bar ? menu_bar->GetMenu() : nullptr;
  KivPoint placed;
  const DWORD style = kiv_top_level_style(flags, position, &placed);
  const KivSize outer = kiv_top_level_outer_size(size, flags, menu != nullptr, SystemFrameMetrics());
  HWND owner_handle = owner ? owner->GetHandle() : nullptr;
  HWND handle = CreateWindowExA(0, class_name_, title ? title : "", style, placed.x, placed.y,
                                outer.width, outer.height, owner_handle, menu,
                                kiv_resource_module(), this);
  if (!handle) {
    // The menu stays its owner's: a window that was never made must not destroy it.
    SetMainMenuBar(nullptr);
    kiv_error_text(owner_handle, "kiv_window_win", __LINE__, kiv_text::kObjectCreation);
    return false;
  }
  RECT client = {};
  GetClientRect(handle, &client);
  const KivSize client_size(client.right - client.left, client.bottom - client.top);
  SetFrameSize(KivSize(outer.width - size.width, outer.height - size.height));
  if (!FinishCreate(handle, owner_handle, client_size)) return false;
  created_ = true;
  return true;
}
