/*
 * Wraps native menu handles: one class loads a whole menu resource and looks up item texts in it,
 * the other builds or extracts a popup. Each object owns its menu handle and destroys the old one
 * before it takes another. The two meet in InsertItem, which passes a Ctrl shortcut to the menu
 * bar set as accelerator owner.
 */
#include "kiv/gui/kiv_menu.h"

#include <cstdio>
#include <cstring>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_resources_win32.h"

namespace {
constexpr int kMaxLabel = 255;
}

// --- KivMenuBar -------------------------------------------------------------------------------

bool KivMenuBar::Load(const char* menu_name, const char* accelerator_name) {
  Destroy();
  menu_ = LoadMenuA(kiv_resource_module(), menu_name);
  // False here means no menu at all; false from the last line still leaves the menu loaded, so
  // GetItemText works without an accelerator table.
  if (!menu_) return false;
  // Accelerator tables of a module are freed with it.
  accelerators_ = LoadAcceleratorsA(kiv_resource_module(), accelerator_name);
  return accelerators_ != nullptr;
}

bool KivMenuBar::GetItemText(int command_id, char* buffer, int length) const {
  if (!menu_ || !buffer || length < 1) return false;
  const int positions = GetMenuItemCount(menu_);
  for (int position = 0; position < positions; ++position) {
    HMENU submenu = GetSubMenu(menu_, position);
    // A top-level item without a submenu is skipped, even if it carries the command itself.
    if (!submenu) continue;
    // Filled anew for each submenu because the call writes to the structure, cch included.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_TYPE;
    info.dwTypeData = buffer;
    info.cch = static_cast<UINT>(length);
    if (GetMenuItemInfoA(submenu, static_cast<UINT>(command_id), FALSE, &info)) {
      buffer[length - 1] = '\0';
      // A separator has no text, so the caller gets an empty string and still true.
      if (info.fType & MFT_SEPARATOR) buffer[0] = '\0';
      return true;
    }
  }
  return false;
}

// Goes to the run-time list alone; the table loaded from the resource is not rebuilt.
int KivMenuBar::AddAccelerator(const ACCEL& entry) { return run_time_.Add(entry); }

void KivMenuBar::Destroy() {
  if (menu_) DestroyMenu(menu_);
  menu_ = nullptr;
}

// --- KivMenu ----------------------------------------------------------------------------------

void KivMenu::DestroyMenuOnly() {
  if (menu_) DestroyMenu(menu_);
  menu_ = nullptr;
}

bool KivMenu::CreatePopup() {
  DestroyMenuOnly();
  menu_ = CreatePopupMenu();
  return menu_ != nullptr;
}

bool KivMenu::LoadSubMenu(const char* menu_name, int position) {
  DestroyMenuOnly();
  HMENU resource = LoadMenuA(kiv_resource_module(), menu_name);
  if (!resource) return false;
  HMENU submenu = GetSubMenu(resource, position);
  // Detached, the submenu outlives the resource's menu and is destroyed with this object.
  if (submenu) RemoveMenu(resource, static_cast<UINT>(position), MF_BYPOSITION);
  // DestroyMenu also destroys attached submenus, so the removal has to come first.
  DestroyMenu(resource);
  menu_ = submenu;
  return menu_ != nullptr;
}

bool KivMenu::InsertItem(const char* text, int command_id, char ctrl_key, int position,
                         bool column_break) {
  // The text is cut to 255 characters; "\tCtrl+S" adds 7 and the terminator 1, so 263 of the 271
  // bytes are the most used.
  char label[kMaxLabel + 16];
  std::snprintf(label, kMaxLabel + 1, "%s", text ? text : "");
  if (ctrl_key != 0) {
    if (accelerator_owner_) {
      // FVIRTKEY makes the key a virtual-key number, so letters must be upper case: 'S' is 0x53,
      // but 's' is 0x73, which is F4.
      ACCEL entry = {FVIRTKEY | FCONTROL, static_cast<WORD>(static_cast<unsigned char>(ctrl_key)),
                     static_cast<WORD>(command_id)};
      accelerator_owner_->AddAccelerator(entry);
    }
    const size_t used = std::strlen(label);
    std::snprintf(label + used, sizeof label - used, "\tCtrl+%c", ctrl_key);
  }
  MENUITEMINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_TYPE | MIIM_ID;
  info.wID = static_cast<UINT>(command_id);
  const bool separator = !text || text[0] == '\0' || std::strcmp(text, "-") == 0;
  info.fType = separator ? MFT_SEPARATOR : MFT_STRING;
  if (column_break) info.fType |= MFT_MENUBARBREAK;
  if (!separator) {
    info.dwTypeData = label;
    info.cch = static_cast<UINT>(std::strlen(label));
  }
  // Without a menu, that is before CreatePopup or LoadSubMenu has succeeded, the insertion counts
  // as failed and is reported too.
  if (!menu_ || !InsertMenuItemA(menu_, static_cast<UINT>(position), TRUE, &info)) {
    kiv_error_text(nullptr, "kiv_menu_win", __LINE__, kiv_text::kMenuInsertion);
    return false;
  }
  return true;
}

void KivMenu::Destroy() {
  DestroyMenuOnly();
  accelerator_owner_ = nullptr;
}
