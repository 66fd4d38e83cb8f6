// The menus and accelerators of the resource script, read back through the Windows API: item
// orders, texts and commands, and every command one of the editor's command numbers.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kiv/gui/kiv_menu.h"
#include "ui/commands/vek_command_id.h"

namespace {

// Separators get this id in the expected and the read menus alike, and are exempt from the command
// number test.
constexpr int kSeparator = 0;

struct Item {
  int id;  // kSeparator for a separator
  std::string text;
};

struct Popup {
  std::string text;
  std::vector<Item> items;
};

// Goes by position, since popups and separators have no command id to find them by. The text keeps
// its ampersand and the accelerator after the tab; a failed call gives an empty string.
std::string ItemText(HMENU menu, UINT position) {
  char text[256] = {};
  GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

// The popups of a menu with their items, as the menu holds them.
std::vector<Popup> ReadPopups(HMENU menu) {
  std::vector<Popup> popups;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    HMENU sub = GetSubMenu(menu, i);
    EXPECT_NE(sub, nullptr) << "position " << i << " of the bar is not a popup";
    // The failure is already noted; skipping the entry avoids reading items from a null menu.
    if (!sub) continue;
    Popup popup{ItemText(menu, static_cast<UINT>(i)), {}};
    for (int j = 0; j < GetMenuItemCount(sub); ++j) {
      MENUITEMINFOA info = {};
      // Windows rejects the structure unless its size is set first.
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
      // TRUE makes the number a position rather than a command id.
      EXPECT_TRUE(GetMenuItemInfoA(sub, static_cast<UINT>(j), TRUE, &info));
      // Only one level is read, so a nested popup is a failure and its items would not be
      // compared.
      EXPECT_EQ(info.hSubMenu, nullptr) << popup.text << " item " << j << " is not a plain item";
      if (info.fType & MFT_SEPARATOR) {
        // The separator's own id and text are dropped, so the comparison does not depend on what
        // the resource stores there.
        popup.items.push_back({kSeparator, ""});
      } else {
        popup.items.push_back({static_cast<int>(info.wID), ItemText(sub, static_cast<UINT>(j))});
      }
    }
    popups.push_back(popup);
  }
  return popups;
}

// The standalone program's menu bar as the editor's command table gives it.
const std::vector<Popup> kStandaloneMenu = {
    {"&File",
     {{50140, "New &Folder...\tCtrl+Shift+N"},
      {50005, "&Open Preset\tCtrl+O"},
      {kSeparator, ""},
      {50065, "Save &Preset\tCtrl+S"},
      {50070, "Save Prese&t As..."},
      {50155, "Save &MIDI Links\tCtrl+Shift+S"},
      {50160, "Save MIDI Lin&ks As..."},
      {kSeparator, ""},
      {50130, "&Import..."},
      {50135, "&Export..."},
      {kSeparator, ""},
      {50460, "Restore Fa&ctory Library..."},
      {kSeparator, ""},
      {50020, "E&xit"}}},
    {"&Edit",
     {{50040, "Can't &Undo\tCtrl+Z"},
      {50045, "Can't &Redo\tCtrl+Y"},
      {kSeparator, ""},
      {50055, "&Copy\tCtrl+C"},
      {50060, "&Paste\tCtrl+V"},
      {50025, "&Delete\tDel"},
      {kSeparator, ""},
      {50255, "&Info...\tCtrl+I"},
      {kSeparator, ""},
      {50270, "Pre&ferences..."}}},
    {"&Audio", {{50080, "&Audio Settings..."}, {50090, "Audio &Control Panel..."}}},
    {"&MIDI",
     {{50085, "&MIDI Settings..."},
      {kSeparator, ""},
      {50095, "Learn &MIDI Link"},
      {50420, "Add MIDI Link..."},
      {50105, "For&get MIDI Link"},
      {50320, "Set MIDI Link Minimum Value"},
      {50325, "Set MIDI Link Maximum Value"},
      {50115, "&Edit MIDI Links..."},
      {kSeparator, ""},
      {50430, "All Notes Off"}}},
    {"&Programs",
     {{50205, "&Locate Program in Browser\tCtrl+L"},
      {50470, "&Rename Current Program...\tCtrl+R"},
      {50475, "Switch to &Program...\tCtrl+P"},
      {kSeparator, ""},
      {50480, "&Save All Programs"}}},
    {"&Help",
     {{50035, "&About Lyrant ZR-3..."},
      {50275, "User &Manual\tF1"},
      {kSeparator, ""},
      {50440, "&Visit the Orvanel Web Site"},
      {50445, "&Join the User Forum"},
      {50450, "Get &Support..."}}},
};

// The plug-in's menu: the same less Exit, the Audio popup and MIDI Settings (with the
// separators that only set those apart), and no accelerator texts.
std::vector<Popup> PluginMenu() {
  // Derived from the standalone table, so a change to a shared item has to be made in one place
  // only.
  const std::set<int> left_out = {ID_FILE_EXIT, ID_AUDIO_SETTINGS, ID_AUDIO_CONTROL_PANEL,
                                  ID_MIDI_SETTINGS};
  std::vector<Popup> plugin;
  for (const Popup& popup : kStandaloneMenu) {
    if (popup.text == "&Audio") continue;
    Popup kept{popup.text, {}};
    for (const Item& item : popup.items) {
      if (left_out.count(item.id)) continue;
      // Drops a separator that would come first or follow another. In the MIDI popup, leaving out
      // MIDI Settings puts its separator first, so the popup begins with Learn MIDI Link.
      if (item.id == kSeparator && (kept.items.empty() || kept.items.back().id == kSeparator)) {
        continue;
      }
      // Cuts the text at the tab: "&Open Preset\tCtrl+O" becomes "&Open Preset". Without a tab,
      // find gives npos and substr keeps the whole text.
      kept.items.push_back({item.id, item.text.substr(0, item.text.find('\t'))});
    }
    while (!kept.items.empty() && kept.items.back().id == kSeparator) kept.items.pop_back();
    plugin.push_back(kept);
  }
  return plugin;
}

// Sizes are asserted before the entries are indexed, which keeps the loops within both vectors. A
// failed ASSERT leaves only this function, not the calling test.
void ExpectPopups(const std::vector<Popup>& actual, const std::vector<Popup>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].text, expected[i].text);
    ASSERT_EQ(actual[i].items.size(), expected[i].items.size()) << expected[i].text;
    for (size_t j = 0; j < expected[i].items.size(); ++j) {
      EXPECT_EQ(actual[i].items[j].id, expected[i].items[j].id)
          << expected[i].text << " item " << j;
      EXPECT_EQ(actual[i].items[j].text, expected[i].items[j].text)
          << expected[i].text << " item " << j;
      if (actual[i].items[j].id != kSeparator) {
        // Checks the numbers against the editor's command list as well, since the table here and
        // the resource could agree on one the editor does not know.
        EXPECT_TRUE(vek_is_command_id(actual[i].items[j].id)) << actual[i].items[j].id;
      }
    }
  }
}

// Owns a loaded menu. Destroying it destroys its popups too, so handles from GetSubMenu must not
// be destroyed separately or used after it is gone.
struct MenuResource {
  explicit MenuResource(const char* name) : menu(LoadMenuA(GetModuleHandleA(nullptr), name)) {}
  ~MenuResource() {
    if (menu) DestroyMenu(menu);
  }
  HMENU menu;
};

TEST(LyrantMenus, StandaloneMenuHasThePopupsAndItemsInOrder) {
  MenuResource bar("IDR_MENU");
  ASSERT_NE(bar.menu, nullptr);
  ExpectPopups(ReadPopups(bar.menu), kStandaloneMenu);
}

TEST(LyrantMenus, PluginMenuIsOnePopupOfTheSameItemsLessTheProgramsOwn) {
  MenuResource bar("IDR_PLUGIN_MENU");
  ASSERT_NE(bar.menu, nullptr);
  // The resource wraps everything in a single popup, "Plugin", and the popups to compare lie one
  // level below it.
  ASSERT_EQ(GetMenuItemCount(bar.menu), 1);
  EXPECT_EQ(ItemText(bar.menu, 0), "Plugin");
  HMENU plugin = GetSubMenu(bar.menu, 0);
  ASSERT_NE(plugin, nullptr);
  ExpectPopups(ReadPopups(plugin), PluginMenu());
}

TEST(LyrantMenus, ContextMenuOffersTheMidiLinkCommands) {
  MenuResource bar("IDR_CONTEXT_MENU");
  ASSERT_NE(bar.menu, nullptr);
  // These ids differ from those of the menu bar's items of the same names: Learn MIDI Link is
  // 50100 here and 50095 there. The two sets are not interchangeable.
  ExpectPopups(ReadPopups(bar.menu), {{"Context",
                                       {{50100, "Learn MIDI Link"},
                                        {50425, "Add MIDI Link..."},
                                        {50110, "Forget MIDI Link"}}}});
}

TEST(LyrantMenus, AcceleratorsAreVirtualKeysWithoutInversion) {
  HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), "IDR_ACCELERATOR");
  ASSERT_NE(table, nullptr);
  // Called without a buffer, the function only returns the number of entries, which sizes the
  // vector for the second call.
  const int count = CopyAcceleratorTableA(table, nullptr, 0);
  std::vector<ACCEL> entries(static_cast<size_t>(count));
  CopyAcceleratorTableA(table, entries.data(), count);
  // The entries are copies by now, so the table can go before they are checked.
  DestroyAcceleratorTable(table);
  constexpr int kCtrl = FCONTROL, kShift = FSHIFT;
  // Each entry is key, modifiers and command. Letters serve as key codes because the virtual key
  // of a letter is its capital's character code. Ctrl+X for 50050 has no item in the menu bar and
  // is listed only here.
  const std::set<std::tuple<int, int, int>> expected = {
      {'O', kCtrl, 50005},          {'Z', kCtrl, 50040},           {'Y', kCtrl, 50045},
      {'X', kCtrl, 50050},          {'C', kCtrl, 50055},           {'V', kCtrl, 50060},
      {'S', kCtrl, 50065},          {'N', kCtrl | kShift, 50140}, {'S', kCtrl | kShift, 50155},
      {VK_DELETE, 0, 50025},        {'I', kCtrl, 50255},           {VK_F1, 0, 50275},
      {'R', kCtrl, 50470},          {'P', kCtrl, 50475},           {'L', kCtrl, 50205}};
  std::set<std::tuple<int, int, int>> actual;
  for (const ACCEL& entry : entries) {
    EXPECT_TRUE(entry.fVirt & FVIRTKEY) << entry.cmd;
    EXPECT_TRUE(entry.fVirt & FNOINVERT) << entry.cmd;
    EXPECT_FALSE(entry.fVirt & FALT) << entry.cmd;
    EXPECT_TRUE(vek_is_command_id(entry.cmd)) << entry.cmd;
    // The mask leaves only Ctrl and Shift, so the two flags tested above do not enter the
    // comparison: Ctrl+Shift+N is stored with both bits and Delete with 0.
    actual.insert({entry.key, entry.fVirt & (FCONTROL | FSHIFT), entry.cmd});
  }
  EXPECT_EQ(actual, expected);
  // The set swallows duplicates, so comparing the counts is what reveals an accelerator listed
  // twice.
  EXPECT_EQ(entries.size(), expected.size());
}

// The toolkit's menu bar finds both resources and reads item texts from them.
TEST(LyrantMenus, ToolkitMenuBarLoadsTheResources) {
  KivMenuBar bar;
  ASSERT_TRUE(bar.Load("IDR_MENU", "IDR_ACCELERATOR"));
  char text[64];
  ASSERT_TRUE(bar.GetItemText(ID_FILE_OPEN_PRESET, text, sizeof text));
  EXPECT_STREQ(text, "&Open Preset\tCtrl+O");
  KivMenu plugin;
  // Index 0 is the "Plugin" popup itself, which is loaded without the bar around it.
  ASSERT_TRUE(plugin.LoadSubMenu("IDR_PLUGIN_MENU", 0));
  // Five popups: the six of the standalone bar less Audio.
  EXPECT_EQ(GetMenuItemCount(plugin.GetMenu()), 5);
}

}  // namespace
