#pragma once
// Menus of the Windows build. KivMenuBar is a menu resource with its accelerator resource and
// the accelerators added at run time; windows use their menu bars as the dictionary of command
// labels. KivMenu is a popup menu built at run time or taken from a submenu of a resource.

#include <windows.h>

#include "kiv/core/kiv_array.h"

class KivMenuBar {
 public:
  KivMenuBar() = default;
  virtual ~KivMenuBar() { Destroy(); }
  KivMenuBar(const KivMenuBar&) = delete;
  KivMenuBar& operator=(const KivMenuBar&) = delete;

  // Loads the menu and the accelerators from the toolkit's module; false without the menu,
  // otherwise whether the accelerator table was found.
  bool Load(const char* menu_name, const char* accelerator_name);
  // The resource text (with its "&" marks and accelerator text) of the command's item in one of
  // the submenus of the top-level positions, cut to length - 1 characters. False when no
  // submenu has the command.
  bool GetItemText(int command_id, char* buffer, int length) const;
  // Appends an accelerator of the run-time list; its index, -1 without memory.
  int AddAccelerator(const ACCEL& entry);
  virtual void Destroy();

  HMENU GetMenu() const { return menu_; }
  HACCEL GetAcceleratorTable() const { return accelerators_; }
  const KivArray<ACCEL>& GetRunTimeAccelerators() const { return run_time_; }

 private:
  HMENU menu_ = nullptr;
  KivArray<ACCEL> run_time_;
  HACCEL accelerators_ = nullptr;
};

class KivMenu {
 public:
  KivMenu() = default;
  virtual ~KivMenu() { Destroy(); }
  KivMenu(const KivMenu&) = delete;
  KivMenu& operator=(const KivMenu&) = delete;

  bool CreatePopup();
  // The submenu at the position of the menu resource becomes this menu (detached from the
  // resource's menu, which is destroyed).
  bool LoadSubMenu(const char* menu_name, int position);
  // Inserts an item before the position. A Ctrl key (0 for none) registers Ctrl+key with the
  // accelerator owner and shows "\tCtrl+<key>" after the text; "-" or "" is a separator; the
  // break flag starts a new column. A failure reports "Menu insertion error.\n".
  bool InsertItem(const char* text, int command_id, char ctrl_key, int position, bool column_break);
  virtual void Destroy();

  void SetAcceleratorOwner(KivMenuBar* owner) { accelerator_owner_ = owner; }
  KivMenuBar* GetAcceleratorOwner() const { return accelerator_owner_; }
  HMENU GetMenu() const { return menu_; }

 private:
  void DestroyMenuOnly();

  KivMenuBar* accelerator_owner_ = nullptr;
  HMENU menu_ = nullptr;
};
