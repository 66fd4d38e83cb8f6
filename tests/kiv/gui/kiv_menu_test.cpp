/*
 * Loads menus from the test program's resources, builds popups at run time and reads the results
 * back through the Windows menu functions. A popup passes its shortcuts to the menu bar set as its
 * owner, which collects them in a run-time accelerator table. Failures are checked by return value
 * and, for insertion, by the message box that a scripted interaction records.
 */
#include "kiv/gui/kiv_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scripted_interaction.h"

namespace {

std::string ItemLabel(HMENU menu, int position) {
  // Zeroed first, so a failed call yields an empty string. The size includes the terminator, which
  // limits a label to 255 characters.
  char text[256] = {};
  GetMenuStringA(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

UINT ItemType(HMENU menu, int position) {
  MENUITEMINFOA info = {};
  // Windows checks cbSize to tell versions of the structure apart, so it must be set before the
  // call.
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
  return info.fType;
}

TEST(KivMenuBar, ResourceMenuGivesItsTextsAndStates) {
  KivMenuBar bar;
  ASSERT_TRUE(bar.Load("IDR_TEST_MENU", "IDR_ACCELERATOR"));
  ASSERT_NE(bar.GetAcceleratorTable(), nullptr);
  char text[256];
  ASSERT_TRUE(bar.GetItemText(101, text, sizeof text));
  EXPECT_STREQ(text, "&Open...\tCtrl+O");
  ASSERT_TRUE(bar.GetItemText(211, text, sizeof text));  // in a submenu of a submenu
  EXPECT_STREQ(text, "&Deep");
  EXPECT_FALSE(bar.GetItemText(300, text, sizeof text)) << "top level only";
  EXPECT_FALSE(bar.GetItemText(999, text, sizeof text));
  // Four bytes hold three characters and the zero.
  ASSERT_TRUE(bar.GetItemText(201, text, 4));
  EXPECT_STREQ(text, "&Co") << "cut to the buffer";

  // The states come from the resource.
  HMENU file = GetSubMenu(bar.GetMenu(), 0);
  EXPECT_TRUE(GetMenuState(file, 102, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(GetMenuState(file, 101, MF_BYCOMMAND) & MF_GRAYED);
  // A search by command also goes through submenus, so the bar's own handle finds the nested item.
  EXPECT_TRUE(GetMenuState(bar.GetMenu(), 211, MF_BYCOMMAND) & MF_CHECKED);

  KivMenuBar without_accelerators;
  // The menu is loaded before the missing table makes the call fail, and it is kept: the handle is
  // there although Load returned false.
  EXPECT_FALSE(without_accelerators.Load("IDR_TEST_MENU", "NO_SUCH_TABLE"));
  EXPECT_NE(without_accelerators.GetMenu(), nullptr);
  EXPECT_FALSE(without_accelerators.Load("NO_SUCH_MENU", "IDR_ACCELERATOR"));
  KivMenuBar empty;
  EXPECT_FALSE(empty.GetItemText(101, text, sizeof text));
}

TEST(KivMenu, InsertsLabelsSeparatorsAndAccelerators) {
  KivMenuBar owner;
  KivMenu menu;
  // Set before the insertions, because an item with a key adds its shortcut to the owner's table
  // as it is inserted.
  menu.SetAcceleratorOwner(&owner);
  ASSERT_TRUE(menu.CreatePopup());
  EXPECT_EQ(menu.GetAcceleratorOwner(), &owner);
  // The key 'C' has two effects: "\tCtrl+C" is appended to the label, and an entry for command 201
  // goes to the owner.
  ASSERT_TRUE(menu.InsertItem("Copy", 201, 'C', 0, false));
  ASSERT_TRUE(menu.InsertItem("Paste", 202, 0, 1, false));
  // A dash and an empty label both make a separator.
  ASSERT_TRUE(menu.InsertItem("-", 0, 0, 2, false));
  ASSERT_TRUE(menu.InsertItem("", 0, 0, 3, false));
  ASSERT_TRUE(menu.InsertItem("Next", 203, 0, 4, true));
  ASSERT_TRUE(menu.InsertItem(std::string(300, 'x').c_str(), 204, 0, 5, false));
  HMENU handle = menu.GetMenu();
  EXPECT_EQ(ItemLabel(handle, 0), "Copy\tCtrl+C");
  EXPECT_EQ(ItemLabel(handle, 1), "Paste");
  EXPECT_TRUE(ItemType(handle, 2) & MFT_SEPARATOR);
  EXPECT_TRUE(ItemType(handle, 3) & MFT_SEPARATOR);
  EXPECT_TRUE(ItemType(handle, 4) & MFT_MENUBARBREAK);
  EXPECT_EQ(ItemLabel(handle, 5).size(), 255u);
  // "Copy" is the one item inserted with a key; the others pass 0 and add nothing.
  ASSERT_EQ(owner.GetRunTimeAccelerators().GetCount(), 1);
  const ACCEL& entry = owner.GetRunTimeAccelerators()[0];
  EXPECT_EQ(entry.fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entry.key, 'C');
  EXPECT_EQ(entry.cmd, 201);

  // Must exist before the failing insertion, so that the error box is recorded instead of shown.
  ScriptedInteraction boxes;
  KivMenu none;
  EXPECT_FALSE(none.InsertItem("Lost", 1, 0, 0, false));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Menu insertion error.\n");
}

TEST(KivMenu, SubMenuOfAResourceOutlivesIt) {
  KivMenu edit;
  ASSERT_TRUE(edit.LoadSubMenu("IDR_TEST_MENU", 1));
  // The resource menu is no longer at hand here. A dead handle would give -1, so the count shows
  // that the submenu survived on its own.
  EXPECT_EQ(GetMenuItemCount(edit.GetMenu()), 3);
  EXPECT_EQ(ItemLabel(edit.GetMenu(), 0), "&Copy\tCtrl+C");
  EXPECT_FALSE(edit.LoadSubMenu("IDR_TEST_MENU", 2)) << "a plain item has no submenu";
  EXPECT_FALSE(edit.LoadSubMenu("NO_SUCH_MENU", 0));
}

}  // namespace
