// The editor's dialogs run for real from their commands (or, for the item information, from the
// call the browser makes), filled by the dialog driver as a user fills them; each table row checks
// what the settings, the library or the document hold after OK and after Cancel. Screenshots of
// every dialog go to screenshots/dialog_*.bmp.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <ctime>

#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "tests/ui/dialog_driver.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_about_dialog.h"
#include "ui/dialogs/vek_item_info.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/vek_registry.h"

namespace {

std::tm Date(int year, int month, int day) {
  std::tm date = {};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 10;
  return date;
}

std::string Stamp(const std::tm& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.tm_year + 1900,
                date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec);
  return text;
}

}  // namespace

class VekDialogsTest : public VekWindowTest {
 protected:
  DialogDriver driver_{interaction_};
};

// --- General Preferences ---

TEST_F(VekDialogsTest, PreferencesStoreWhatChangedAndNothingOnCancel) {
  ASSERT_TRUE(OpenWindow(false));
  struct Row {
    const char* name;
    int stored_range;
    DialogDriver::Script edit;
    int button;
    bool load_dirty;
    int responsiveness;
    int range;
    bool rebuilt;
  };
  const Row rows[] = {
      {"untouched OK keeps every value, Exit_Dirty too", 3,
       [](HWND dialog) {
         EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_PREFS_LOAD_DIRTY), BST_CHECKED);
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PREFS_RESPONSIVENESS, TBM_GETPOS, 0, 0), 8);
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PREFS_PITCH_BEND, CB_GETCOUNT, 0, 0), 13);
         EXPECT_EQ(DialogDriver::Text(dialog, IDC_PREFS_PITCH_BEND), "3");
       },
       IDOK, true, 8, 3, false},
      {"a range the list lacks stays on an untouched OK", 13,
       [](HWND dialog) {
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PREFS_PITCH_BEND, CB_GETCURSEL, 0, 0), CB_ERR);
       },
       IDOK, true, 8, 13, false},
      {"a picked range is stored and the synth rebuilt", 13,
       [](HWND dialog) { DialogDriver::Choose(dialog, IDC_PREFS_PITCH_BEND, 5); }, IDOK, true, 8,
       5, true},
      {"warning and responsiveness", 1,
       [](HWND dialog) {
         DialogDriver::Tick(dialog, IDC_PREFS_LOAD_DIRTY, false);
         DialogDriver::Slide(dialog, IDC_PREFS_RESPONSIVENESS, 3);
       },
       IDOK, false, 3, 1, false},
      {"Cancel writes nothing", 2,
       [](HWND dialog) {
         DialogDriver::Tick(dialog, IDC_PREFS_LOAD_DIRTY, false);
         DialogDriver::Slide(dialog, IDC_PREFS_RESPONSIVENESS, 1);
         DialogDriver::Choose(dialog, IDC_PREFS_PITCH_BEND, 7);
       },
       IDCANCEL, true, 8, 2, false},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    VekRegistry::SetLoadDirty(true);
    VekRegistry::SetExitDirty(true);
    VekRegistry::SetResponsiveness(8);
    VekRegistry::SetPitchBendRange(row.stored_range);
    window_->SetPeriod(VekRegistry::GetRefreshPeriod());
    const Synth* synth_before = vek_.Document()->GetSynth();
    driver_.Then(row.edit, row.button, first ? "dialog_preferences" : "");
    first = false;
    std::string label;
    bool checkable = false, checked = false;
    ASSERT_TRUE(window_->QueryCommand(ID_EDIT_PREFERENCES, label, checkable, checked));
    ASSERT_TRUE(window_->DoCommand(ID_EDIT_PREFERENCES));
    bool load_dirty = false, exit_dirty = false;
    int responsiveness = 0, range = 0;
    VekRegistry::GetLoadDirty(load_dirty);
    VekRegistry::GetExitDirty(exit_dirty);
    VekRegistry::GetResponsiveness(responsiveness);
    VekRegistry::GetPitchBendRange(range);
    EXPECT_EQ(load_dirty, row.load_dirty);
    EXPECT_TRUE(exit_dirty);
    EXPECT_EQ(responsiveness, row.responsiveness);
    EXPECT_EQ(range, row.range);
    EXPECT_EQ(window_->GetPeriod(), VekRegistry::GetRefreshPeriod());
    EXPECT_EQ(vek_.Document()->GetSynth() != synth_before, row.rebuilt);
  }
  EXPECT_EQ(driver_.captions(), std::vector<std::string>(5, "General Preferences"));
}

// --- Text entry and About ---

TEST_F(VekDialogsTest, TextEntryOpensWithTheProposalSelectedAndIgnoresCloseRequests) {
  ASSERT_TRUE(OpenWindow(false));
  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_TEXT_PROMPT), "Folder name:");
        DWORD start = 0, end = 0;
        SendDlgItemMessageA(dialog, IDC_TEXT_EDIT, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                            reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 15u);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_TEXT_EDIT));
        SendMessageA(dialog, WM_CLOSE, 0, 0);  // ignored: the dialog stays
        // Typing replaces the selected proposal.
        for (char c : std::string("Strings")) {
          SendDlgItemMessageA(dialog, IDC_TEXT_EDIT, WM_CHAR, static_cast<unsigned char>(c), 0);
        }
      },
      IDOK, "dialog_text_entry");
  VekTextEntryModel model{"New Folder", "Folder name:", "Untitled Folder"};
  EXPECT_TRUE(VekTextEntryDialog::Run(window_->GetHandle(), model));
  EXPECT_EQ(model.text, "Strings");
  EXPECT_EQ(driver_.captions(), std::vector<std::string>{"New Folder"});

  driver_.Then([](HWND dialog) { DialogDriver::Type(dialog, IDC_TEXT_EDIT, "Other"); }, IDCANCEL);
  EXPECT_FALSE(VekTextEntryDialog::Run(window_->GetHandle(), model));
  EXPECT_EQ(model.text, "Strings");
}

TEST_F(VekDialogsTest, AboutBoxFromItsCommand) {
  ASSERT_TRUE(OpenWindow(false));
  std::string label = "&About Lyrant ZR-3...";
  bool checkable = false, checked = false;
  EXPECT_TRUE(window_->QueryCommand(ID_HELP_ABOUT, label, checkable, checked));
  EXPECT_EQ(label, "&About Lyrant ZR-3...");
  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(DialogDriver::Text(dialog, 0), "About Lyrant ZR-3");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_PRODUCT), "Lyrant ZR-3");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_BUILD), VekAboutDialog::BuildTypeText());
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_VERSION), "Version: 1.1.3");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_DATE).rfind("Date ", 0), 0u);
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_CREDIT), "ASIO Technology by Steinberg");
        EXPECT_FALSE(DialogDriver::Visible(dialog, IDC_ABOUT_VST_LOGO));
        EXPECT_FALSE(DialogDriver::Visible(dialog, IDC_ABOUT_DXI_LOGO));
      },
      IDOK, "dialog_about");
  EXPECT_TRUE(window_->DoCommand(ID_HELP_ABOUT));
  EXPECT_EQ(driver_.shown(), 1);

  // The plug-in's credit and logo place.
  driver_.Then([](HWND dialog) {
    EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_CREDIT), "VST PlugIn Technology by Steinberg");
    EXPECT_TRUE(DialogDriver::Visible(dialog, IDC_ABOUT_VST_LOGO));
  });
  EXPECT_TRUE(VekAboutDialog(window_->GetHandle(), VekAboutDialog::kCreditVstPlugIn, 1).DoModal());
  EXPECT_EQ(VekAboutDialog(nullptr, 5, 0).CreditText(), "");
  EXPECT_EQ(VekAboutDialog::DateText().find("  "), std::string::npos);
}
