// The editor's dialogs run for real from their commands (or, for the item information, from the
// call the browser makes), filled by the dialog driver as a user fills them; each table row checks
// what the settings, the library or the document hold after OK and after Cancel. Screenshots of
// every dialog go to screenshots/dialog_*.bmp.

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <ctime>

#include "kiv/services/kiv_clock.h"
#include "library/kiv_db_values.h"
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

// --- Item information ---

namespace {

// What the dialog may change of an item, read back from the library.
struct ItemState {
  std::string author, copyright, comment, modified;
  int default_instrument = 0;
  int default_midi_link = 0;
  int default_preset = 0;
  bool operator==(const ItemState& other) const {
    return author == other.author && copyright == other.copyright && comment == other.comment &&
           modified == other.modified && default_instrument == other.default_instrument &&
           default_midi_link == other.default_midi_link && default_preset == other.default_preset;
  }
};

std::ostream& operator<<(std::ostream& out, const ItemState& state) {
  return out << "{" << state.author << "|" << state.copyright << "|" << state.comment.size()
             << " chars|" << state.modified << "|instrument " << state.default_instrument
             << "|map " << state.default_midi_link << "|preset " << state.default_preset << "}";
}

}  // namespace

class VekItemInfoTest : public VekDialogsTest {
 public:
  VekDb& Db() { return *vek_.GetDatabase(); }
  VekDbTree* Node(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

  ItemState Read(const KivDbRowPtr& node) {
    ItemState state;
    KivDbRowPtr record;
    switch (Node(node)->GetType()) {
      case VekDbTree::ePreset:
        record = Db().Presets().GetById(Node(node)->GetItem());
        break;
      case VekDbTree::eMidiLink:
        record = Db().MidiLinks().GetById(Node(node)->GetItem());
        break;
      default:
        record = Db().Patches().GetById(Node(node)->GetItem());
        break;
    }
    const auto* authored = record.As<VekDbAuthoredRow>();
    state.author = authored->auteur;
    state.copyright = authored->copyright;
    state.comment = authored->commentaire;
    state.modified = Stamp(authored->date_modification);
    VekRegistry::GetDefaultInstrument(state.default_instrument);
    const auto* patch = Db().Patches().GetById(Node(instrument_)->GetItem()).As<VekDbPatch>();
    state.default_midi_link = patch->id_midi_link_defaut;
    state.default_preset = patch->id_preset_defaut;
    return state;
  }

  void SetUp() override {
    VekDialogsTest::SetUp();
    instrument_ = vek_.FindTreeRowByPath({"Instruments", "Lyrant ZR-3"});
    ASSERT_TRUE(instrument_);
    const int parent = instrument_->GetId();
    const int patch_id = Node(instrument_)->GetItem();
    const KivDbRowPtr preset = Db().Presets().Create(parent, "Info Preset", "Ann", "(c) Ann",
                                                     "warm", "", Date(2001, 2, 3),
                                                     Date(2002, 3, 4), patch_id);
    preset_ = Db().Tree().GetByTypeAndItem(VekDbTree::ePreset, preset->GetId());
    // A comment longer than any fixed buffer, with bare line ends, as an import brings it.
    std::string long_comment;
    for (int line = 0; long_comment.size() < 5000; ++line) {
      long_comment += "line " + std::to_string(line) + " of a long comment\n";
    }
    const KivDbRowPtr map = Db().MidiLinks().Create(parent, "Info Map", "Bo", "", long_comment,
                                                    "", Date(2003, 1, 1), Date(2004, 1, 1),
                                                    patch_id);
    map_ = Db().Tree().GetByTypeAndItem(VekDbTree::eMidiLink, map->GetId());
    const KivDbRowPtr folder =
        Db().Tree().CreateItem("Loose", VekDbTree::eFolder, 0, Node(instrument_)->GetParentId(),
                               true);
    const KivDbRowPtr loose = Db().MidiLinks().Create(folder->GetId(), "Loose Map", "", "", "",
                                                      "", kiv_no_date(), kiv_no_date(), 0);
    loose_map_ = Db().Tree().GetByTypeAndItem(VekDbTree::eMidiLink, loose->GetId());
    ASSERT_TRUE(preset_ && map_ && loose_map_);
    ASSERT_TRUE(OpenWindow(false));
  }

  KivDbRowPtr instrument_, preset_, map_, loose_map_;
};

TEST_F(VekItemInfoTest, OkAppliesExactlyWhatChangedAndCancelNothing) {
  struct Row {
    const char* name;
    KivDbRowPtr VekItemInfoTest::*item;
    DialogDriver::Script edit;
    int button;
    // The expected state from the one before the dialog.
    std::function<void(ItemState&, VekItemInfoTest&)> expect;
    const char* screenshot;
  };
  const auto touched = [](ItemState& state, VekItemInfoTest&) { state.modified = "changed"; };
  const Row rows[] = {
      {"instrument untouched", &VekItemInfoTest::instrument_, nullptr, IDOK, nullptr,
       "dialog_item_info_instrument"},
      {"instrument made default, author typed", &VekItemInfoTest::instrument_,
       [](HWND dialog) {
         DialogDriver::Tick(dialog, IDC_INFO_DEFAULT, true);
         DialogDriver::Type(dialog, IDC_INFO_AUTHOR, "Cy");
       },
       IDOK,
       [touched](ItemState& state, VekItemInfoTest& test) {
         state.author = "Cy";
         state.default_instrument = test.Node(test.instrument_)->GetItem();
         touched(state, test);
       },
       nullptr},
      {"instrument no longer default", &VekItemInfoTest::instrument_,
       [](HWND dialog) { DialogDriver::Tick(dialog, IDC_INFO_DEFAULT, false); }, IDOK,
       [](ItemState& state, VekItemInfoTest&) { state.default_instrument = 0; }, nullptr},
      {"preset untouched", &VekItemInfoTest::preset_, nullptr, IDOK, nullptr,
       "dialog_item_info_preset"},
      {"preset copyright typed", &VekItemInfoTest::preset_,
       [](HWND dialog) { DialogDriver::Type(dialog, IDC_INFO_COPYRIGHT, "(c) Di"); }, IDOK,
       [touched](ItemState& state, VekItemInfoTest& test) {
         state.copyright = "(c) Di";
         touched(state, test);
       },
       nullptr},
      {"map with a long comment untouched", &VekItemInfoTest::map_, nullptr, IDOK, nullptr,
       "dialog_item_info_midi_map"},
      {"map made default", &VekItemInfoTest::map_,
       [](HWND dialog) { DialogDriver::Tick(dialog, IDC_INFO_DEFAULT, true); }, IDOK,
       [](ItemState& state, VekItemInfoTest& test) {
         state.default_midi_link = test.Node(test.map_)->GetItem();
       },
       nullptr},
      {"map comment edited then Cancel", &VekItemInfoTest::map_,
       [](HWND dialog) {
         DialogDriver::Type(dialog, IDC_INFO_COMMENTS, "short");
         DialogDriver::Tick(dialog, IDC_INFO_DEFAULT, false);
       },
       IDCANCEL, nullptr, nullptr},
      {"map comment replaced", &VekItemInfoTest::map_,
       [](HWND dialog) { DialogDriver::Type(dialog, IDC_INFO_COMMENTS, "short"); }, IDOK,
       [touched](ItemState& state, VekItemInfoTest& test) {
         state.comment = "short";
         touched(state, test);
       },
       nullptr},
      {"map without an instrument", &VekItemInfoTest::loose_map_, nullptr, IDOK, nullptr,
       "dialog_item_info_loose_map"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const KivDbRowPtr item = this->*row.item;
    const ItemState before = Read(item);
    ItemState expected = before;
    if (row.expect) row.expect(expected, *this);
    driver_.Then(row.edit, row.button, row.screenshot ? row.screenshot : "");
    VekItemInfo(window_->GetHandle(), &Db(), item).Run();
    ItemState after = Read(item);
    if (expected.modified == "changed") {
      EXPECT_NE(after.modified, before.modified);
      EXPECT_EQ(after.modified.substr(0, 4), Stamp(kiv_local_time()).substr(0, 4));
      expected.modified = after.modified;
    }
    EXPECT_EQ(after, expected);
  }
  EXPECT_EQ(driver_.pending(), 0u);
  EXPECT_EQ(driver_.captions().front(), "Edit Lyrant ZR-3 Informations");
}

TEST_F(VekItemInfoTest, TheDefaultMarkFollowsTheKindAndDatesShowWhenStored) {
  RECT comments = {}, check = {}, ok_before = {};
  // The instrument's dialog: the mark enabled with its own text, the dates filled.
  driver_.Then(
      [&](HWND dialog) {
        EXPECT_TRUE(DialogDriver::Enabled(dialog, IDC_INFO_DEFAULT));
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_DEFAULT), "Set as default instrument");
        EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDC_INFO_CREATED), GWL_STYLE) & ES_READONLY,
                  ES_READONLY);
        comments = DialogDriver::Place(dialog, IDC_INFO_COMMENTS);
        check = DialogDriver::Place(dialog, IDC_INFO_DEFAULT);
        ok_before = DialogDriver::Place(dialog, IDOK);
      },
      IDCANCEL);
  VekItemInfo(window_->GetHandle(), &Db(), instrument_).Run();
  // A preset: no mark, and the buttons move up by the mark's row.
  driver_.Then(
      [&](HWND dialog) {
        EXPECT_FALSE(DialogDriver::Visible(dialog, IDC_INFO_DEFAULT));
        EXPECT_EQ(DialogDriver::Place(dialog, IDOK).top - ok_before.top,
                  comments.bottom - check.bottom);
        EXPECT_FALSE(DialogDriver::Text(dialog, IDC_INFO_CREATED).empty());
        EXPECT_FALSE(DialogDriver::Text(dialog, IDC_INFO_MODIFIED).empty());
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_AUTHOR), "Ann");
      },
      IDCANCEL);
  VekItemInfo(window_->GetHandle(), &Db(), preset_).Run();
  // A map below an instrument, and one without.
  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_DEFAULT), "Set as default MIDI link");
        EXPECT_TRUE(DialogDriver::Enabled(dialog, IDC_INFO_DEFAULT));
      },
      IDCANCEL);
  VekItemInfo(window_->GetHandle(), &Db(), map_).Run();
  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_DEFAULT), "Mark as Default");
        EXPECT_FALSE(DialogDriver::Enabled(dialog, IDC_INFO_DEFAULT));
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_CREATED), "");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_MODIFIED), "");
      },
      IDCANCEL);
  VekItemInfo(window_->GetHandle(), &Db(), loose_map_).Run();
  EXPECT_EQ(driver_.shown(), 4);
  EXPECT_EQ(VekItemInfo::FindOwningInstrument(map_)->GetId(), instrument_->GetId());
  EXPECT_FALSE(VekItemInfo::FindOwningInstrument(loose_map_));
}
