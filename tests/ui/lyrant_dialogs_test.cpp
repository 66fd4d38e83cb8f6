// The dialog templates of the resource script, made into real dialogs: each has its caption and
// the controls its code addresses, of the right kinds.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/resources/lyrant_dialog_ids.h"

namespace {

// Returning FALSE leaves every message to the default dialog handling. None of the editor's own
// dialog code runs, so the tests see the controls as the template alone makes them.
INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// What one control must be. With styles 0 only its presence and class are tested.
struct Control {
  int id;
  const char* window_class;
  DWORD styles;  // each of these must be set
};

struct Template {
  const char* name;  // a name, or a number through MAKEINTRESOURCE
  const char* caption;
  std::vector<Control> controls;
};

// The result is a number in the form of a pointer, not text: it may go to the resource functions
// but must not be read as a string.
const char* Number(int id) { return MAKEINTRESOURCEA(id); }

// The buffer starts zeroed, so a failed call gives an empty name, which matches no expected class.
std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Owns a modeless dialog for the length of a scope, so it is destroyed even when an ASSERT leaves
// the test early.
class Dialog {
 public:
  // The template is looked up in the running program itself. The window is null if the template is
  // missing or a control's class is not registered, so tests check Window() first.
  explicit Dialog(const char* name)
      : window_(CreateDialogParamA(GetModuleHandleA(nullptr), name, nullptr, NoHandling, 0)) {}
  ~Dialog() {
    if (window_) DestroyWindow(window_);
  }
  HWND Window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }
  // The rectangle is in screen coordinates, so those of two controls can be compared directly. It
  // stays all zero if the control does not exist.
  RECT Rect(int id) const {
    RECT r = {};
    GetWindowRect(Item(id), &r);
    return r;
  }

 private:
  HWND window_;
};

class LyrantDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The list view and trackbar classes must be registered before a template that uses them is
    // created; otherwise the creation of the whole dialog fails.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
  }
};

TEST_F(LyrantDialogs, EveryTemplateHasItsCaptionAndControls) {
  const DWORD read_only = ES_READONLY;
  const std::vector<Template> templates = {
      {Number(IDD_ITEM_INFO),
       "Edit Informations",
       {{IDC_INFO_AUTHOR, "Edit", 0},
        {IDC_INFO_COPYRIGHT, "Edit", 0},
        {IDC_INFO_CREATED, "Edit", read_only},
        {IDC_INFO_MODIFIED, "Edit", read_only},
        {IDC_INFO_COMMENTS, "Edit", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL},
        {IDC_INFO_DEFAULT, "Button", WS_DISABLED},
        {IDOK, "Button", 0},
        {IDCANCEL, "Button", 0}}},
      {"IDD_DLG_MIDI_LINKS",
       "MIDI Links",
       {{IDC_LINKS_LIST, WC_LISTVIEWA, LVS_REPORT},
        {IDC_LINKS_EDIT, "Button", 0},
        {IDC_LINKS_REMOVE, "Button", 0},
        {IDC_LINKS_REMOVE_ALL, "Button", 0},
        {IDOK, "Button", 0},
        {IDCANCEL, "Button", 0}}},
      {"IDD_DLG_EDIT_MIDI_LINK",
       "Edit MIDI Link",
       {{IDC_LINK_PARAMETER, "Static", 0},
        {IDC_LINK_CONTROLLER, "ComboBox", CBS_DROPDOWNLIST},
        {IDC_LINK_CHANNEL, "ComboBox", CBS_DROPDOWNLIST},
        {IDC_LINK_MINIMUM, TRACKBAR_CLASSA, 0},
        {IDC_LINK_MAXIMUM, TRACKBAR_CLASSA, 0},
        {IDC_LINK_MINIMUM_TEXT, "Static", 0},
        {IDC_LINK_MAXIMUM_TEXT, "Static", 0},
        {IDOK, "Button", 0},
        {IDCANCEL, "Button", 0}}},
      {"IDD_DLG_AUDIO",
       "Audio Configuration",
       {{IDC_AUDIO_PORTS, "ListBox", LBS_NOTIFY}, {IDOK, "Button", 0}, {IDCANCEL, "Button", 0}}},
      {"IDD_DLG_MIDI",
       "MIDI Configuration",
       {{IDC_MIDI_PORTS, "ListBox", LBS_MULTIPLESEL},
        {IDOK, "Button", 0},
        {IDCANCEL, "Button", 0}}},
      {Number(IDD_PREFERENCES),
       "General Preferences",
       {{IDC_PREFS_LOAD_DIRTY, "Button", 0},
        {IDC_PREFS_RESPONSIVENESS, TRACKBAR_CLASSA, 0},
        {IDC_PREFS_PITCH_BEND, "ComboBox", CBS_DROPDOWNLIST},
        {IDOK, "Button", 0},
        {IDCANCEL, "Button", 0}}},
      {Number(IDD_TEXT_ENTRY),
       "",
       {{IDC_TEXT_PROMPT, "Static", 0},
        {IDC_TEXT_EDIT, "Edit", 0},
        {IDOK, "Button", 0},
        {IDCANCEL, "Button", 0}}},
      {"IDD_DLG_ABOUT",
       "",
       {{IDC_ABOUT_PRODUCT, "Static", 0},
        {IDC_ABOUT_BUILD, "Static", 0},
        {IDC_ABOUT_VERSION, "Static", 0},
        {IDC_ABOUT_DATE, "Static", 0},
        {IDC_ABOUT_CREDIT, "Static", 0},
        {IDC_ABOUT_VST_LOGO, "Static", SS_BITMAP},
        {IDC_ABOUT_DXI_LOGO, "Static", SS_BITMAP},
        {IDC_ABOUT_LINK, "Button", 0},
        {IDOK, "Button", 0}}},
  };
  for (const Template& t : templates) {
    // A numbered template is named by its number in failure messages, since streaming its pointer
    // as text would read an invalid address.
    const std::string name =
        IS_INTRESOURCE(t.name) ? std::to_string(reinterpret_cast<uintptr_t>(t.name)) : t.name;
    Dialog dialog(t.name);
    // A missing dialog ends the test, as nothing below could be read from it; a wrong caption or
    // style is noted and the loop goes on.
    ASSERT_NE(dialog.Window(), nullptr) << name;
    char caption[128] = {};
    GetWindowTextA(dialog.Window(), caption, sizeof caption);
    EXPECT_STREQ(caption, t.caption) << name;
    for (const Control& control : t.controls) {
      HWND item = dialog.Item(control.id);
      ASSERT_NE(item, nullptr) << name << " control " << control.id;
      // Window class names do not depend on case, and the system may report "Button" where a
      // template says "BUTTON".
      EXPECT_STRCASEEQ(ClassOf(item).c_str(), control.window_class)
          << name << " control " << control.id;
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(item, GWL_STYLE));
      // Only the listed bits are compared. For the comments field multiline, want-return and the
      // vertical scroll bar must all be set, while others such as WS_CHILD are ignored.
      EXPECT_EQ(style & control.styles, control.styles) << name << " control " << control.id;
    }
  }
}

// The item information dialog hides its check box by lifting the buttons by the difference of
// the bottoms of the comments and the check box: the check box lies between them.
TEST_F(LyrantDialogs, ItemInfoCheckBoxLiesBetweenTheCommentsAndTheButtons) {
  Dialog dialog(Number(IDD_ITEM_INFO));
  ASSERT_NE(dialog.Window(), nullptr);
  const RECT comments = dialog.Rect(IDC_INFO_COMMENTS);
  const RECT check = dialog.Rect(IDC_INFO_DEFAULT);
  const RECT ok = dialog.Rect(IDOK);
  // Strictly less, so that the lift is a real distance: with bottoms at 100 and 120 the buttons
  // rise by 20. The check box may touch the buttons but not overlap them.
  EXPECT_LT(comments.bottom, check.bottom);
  EXPECT_LE(check.bottom, ok.top);
  char text[64] = {};
  GetWindowTextA(dialog.Item(IDC_INFO_DEFAULT), text, sizeof text);
  EXPECT_STREQ(text, "Mark as Default");
}

TEST_F(LyrantDialogs, TextEntryHasNoSystemMenuAndAboutHidesTheLogos) {
  Dialog entry(Number(IDD_TEXT_ENTRY));
  ASSERT_NE(entry.Window(), nullptr);
  EXPECT_FALSE(GetWindowLongPtrA(entry.Window(), GWL_STYLE) & WS_SYSMENU);
  char prompt[32] = {};
  GetWindowTextA(entry.Item(IDC_TEXT_PROMPT), prompt, sizeof prompt);
  EXPECT_STREQ(prompt, "Enter text:");
  Dialog about("IDD_DLG_ABOUT");
  ASSERT_NE(about.Window(), nullptr);
  // The control's own style bit is read because IsWindowVisible also depends on the parent, and
  // would be false in a dialog that is itself not shown.
  EXPECT_FALSE(GetWindowLongPtrA(about.Item(IDC_ABOUT_VST_LOGO), GWL_STYLE) & WS_VISIBLE);
  EXPECT_FALSE(GetWindowLongPtrA(about.Item(IDC_ABOUT_DXI_LOGO), GWL_STYLE) & WS_VISIBLE);
}

}  // namespace
