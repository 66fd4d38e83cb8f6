// The editor's dialogs run for real from their commands (or, for the item information, from the
// call the browser makes), filled by the dialog driver as a user fills them; each table row checks
// what the settings, the library or the document hold after OK and after Cancel. Screenshots of
// every dialog go to screenshots/dialog_*.bmp.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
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
#include "tests/vek/headless_ports.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_about_dialog.h"
#include "ui/dialogs/midi_controller_names.h"
#include "ui/dialogs/vek_item_info.h"
#include "ui/dialogs/vek_midi_links.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "vek/audio_port_manager/midi_input_port.h"
#include "vek/prepatched_common/prepatched_document.h"
#include "vek/vek_registry.h"

namespace {

// Takes calendar values and stores them with the offsets of std::tm: years count from 1900 and
// months from 0, so Date(2001, 2, 3) holds tm_year 101 and tm_mon 1. The hour is fixed at 10, and
// the empty initializer leaves minutes and seconds at zero.
std::tm Date(int year, int month, int day) {
  std::tm date = {};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  date.tm_hour = 10;
  return date;
}

// Undoes the std::tm offsets, so Date(2002, 3, 4) becomes "2002-03-04 10:00:00". The zero-padded
// fields let two dates be compared as strings, and the first four characters are the year, which
// the item information test relies on.
std::string Stamp(const std::tm& date) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.tm_year + 1900,
                date.tm_mon + 1, date.tm_mday, date.tm_hour, date.tm_min, date.tm_sec);
  return text;
}

}  // namespace

// A dialog is modal, so a test first queues what the user will do with driver_.Then and then makes
// the call that opens the dialog. When that call returns the dialog is closed, and the test can
// look at what was stored.
class VekDialogsTest : public VekWindowTest {
 protected:
  // Built on the inherited interaction_, which exists before this member is constructed and
  // outlives it because base class members are destroyed last.
  DialogDriver driver_{interaction_};
};

// --- General Preferences ---

TEST_F(VekDialogsTest, PreferencesStoreWhatChangedAndNothingOnCancel) {
  ASSERT_TRUE(OpenWindow(false));
  struct Row {
    const char* name;
    // The range put into the registry before the dialog opens; the fields after the button are the
    // values expected once it has closed.
    int stored_range;
    DialogDriver::Script edit;
    int button;
    bool load_dirty;
    int responsiveness;
    int range;
    // Whether the document must hold another Synth object afterwards. Of the five rows, the one
    // that picks a new pitch bend range and confirms it expects this.
    bool rebuilt;
  };
  const Row rows[] = {
      {"untouched OK keeps every value, Exit_Dirty too", 3,
       [](HWND dialog) {
         EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_PREFS_LOAD_DIRTY), BST_CHECKED);
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PREFS_RESPONSIVENESS, TBM_GETPOS, 0, 0), 8);
         // Thirteen entries, where picking index 5 in a later row stores range 5. Counted from 0
         // the list therefore ends at 12, which is why the rows with a stored 13 have a value it
         // cannot show.
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_PREFS_PITCH_BEND, CB_GETCOUNT, 0, 0), 13);
         EXPECT_EQ(DialogDriver::Text(dialog, IDC_PREFS_PITCH_BEND), "3");
       },
       IDOK, true, 8, 3, false},
      {"a range the list lacks stays on an untouched OK", 13,
       [](HWND dialog) {
         // CB_ERR means that no entry is selected. An OK in this state must not be read as a
         // choice, or the stored 13 would be lost although the user touched nothing.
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
         // Changes all three controls that this table edits, so a single value written despite
         // Cancel would show up in the checks below.
         DialogDriver::Tick(dialog, IDC_PREFS_LOAD_DIRTY, false);
         DialogDriver::Slide(dialog, IDC_PREFS_RESPONSIVENESS, 1);
         DialogDriver::Choose(dialog, IDC_PREFS_PITCH_BEND, 7);
       },
       IDCANCEL, true, 8, 2, false},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Puts the same starting values back for each row, since an earlier row may have stored its
    // own. Without this the row that sets responsiveness to 3 would change what the Cancel row
    // starts from.
    VekRegistry::SetLoadDirty(true);
    VekRegistry::SetExitDirty(true);
    VekRegistry::SetResponsiveness(8);
    VekRegistry::SetPitchBendRange(row.stored_range);
    // Brings the window in line with the responsiveness written straight to the registry above.
    // The later period check then holds for an untouched or cancelled dialog too, and not just for
    // one that applies a new value.
    window_->SetPeriod(VekRegistry::GetRefreshPeriod());
    // Kept for comparing addresses after the dialog and not followed there, because a changed
    // range replaces the object in the document.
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
    // When responsiveness goes from 8 to 3, the refresh period derived from the registry must
    // already be in use by the open window, without reopening it.
    EXPECT_EQ(window_->GetPeriod(), VekRegistry::GetRefreshPeriod());
    EXPECT_EQ(vek_.Document()->GetSynth() != synth_before, row.rebuilt);
  }
  // One caption for each of the five rows, which also shows that no command opened a second
  // dialog.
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
        // "Untitled Folder" has 15 characters, so a selection from 0 to 15 covers the whole
        // proposal.
        EXPECT_EQ(end, 15u);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_TEXT_EDIT));
        SendMessageA(dialog, WM_CLOSE, 0, 0);  // ignored: the dialog stays
        // Typing replaces the selected proposal.
        for (char c : std::string("Strings")) {
          // The characters go straight to the edit control, so no real keyboard input is needed.
          // The first one replaces the selection and the others follow it, leaving "Strings". The
          // cast to unsigned char keeps a character code from being sign-extended when it widens
          // to WPARAM.
          SendDlgItemMessageA(dialog, IDC_TEXT_EDIT, WM_CHAR, static_cast<unsigned char>(c), 0);
        }
      },
      IDOK, "dialog_text_entry");
  // The last field works both ways: it holds the proposal going in and the entered text after OK.
  VekTextEntryModel model{"New Folder", "Folder name:", "Untitled Folder"};
  EXPECT_TRUE(VekTextEntryDialog::Run(window_->GetHandle(), model));
  EXPECT_EQ(model.text, "Strings");
  EXPECT_EQ(driver_.captions(), std::vector<std::string>{"New Folder"});

  // The model is used again and still holds "Strings" from the first run, so the check after
  // Cancel shows that the typed "Other" was not copied back.
  driver_.Then([](HWND dialog) { DialogDriver::Type(dialog, IDC_TEXT_EDIT, "Other"); }, IDCANCEL);
  EXPECT_FALSE(VekTextEntryDialog::Run(window_->GetHandle(), model));
  EXPECT_EQ(model.text, "Strings");
}

// Names are UTF-8 in the library: what the dialog shows and what the user types there come back
// whole, characters outside the code page included.
TEST_F(VekDialogsTest, TextEntryKeepsEveryCharacterOfItsTexts) {
  ASSERT_TRUE(OpenWindow(false));
  // Reads a window's text through the wide API, so that no character passes through the code page.
  // The buffer has one extra place for the terminator that GetWindowTextW writes, and the second
  // resize cuts the string to the number of characters copied.
  const auto wide_text = [](HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
  };
  driver_.Then(
      [&](HWND dialog) {
        HWND edit = GetDlgItem(dialog, IDC_TEXT_EDIT);
        EXPECT_EQ(wide_text(edit), L"\u03A9mega Caf\u00E9");
        // The proposal has 10 characters, and an edit control limits a position of 100 to the end
        // of its text. This drops any selection and puts the caret last, so the next character is
        // appended and does not replace the proposal.
        SendMessageW(edit, EM_SETSEL, 100, 100);  // after the proposal
        SendMessageW(edit, WM_CHAR, 0x0416, 0);     // a Cyrillic letter the code page lacks
      },
      IDOK);
  // The proposal as UTF-8 bytes: CE A9 is U+03A9 and C3 A9 is U+00E9, the two characters the wide
  // check in the script looks for. The typed U+0416 must come back as D0 96 at the end of the
  // text.
  VekTextEntryModel model{"Save Preset As", "Enter a name:", "\xCE\xA9mega Caf\xC3\xA9"};
  EXPECT_TRUE(VekTextEntryDialog::Run(window_->GetHandle(), model));
  EXPECT_EQ(model.text, "\xCE\xA9mega Caf\xC3\xA9\xD0\x96");
}

TEST_F(VekDialogsTest, AboutBoxFromItsCommand) {
  ASSERT_TRUE(OpenWindow(false));
  // QueryCommand may rewrite the label it is given, as it does for the MIDI link commands further
  // down. The menu text is passed in here to show that this command leaves it as it was.
  std::string label = "&About Lyrant ZR-3...";
  bool checkable = false, checked = false;
  EXPECT_TRUE(window_->QueryCommand(ID_HELP_ABOUT, label, checkable, checked));
  EXPECT_EQ(label, "&About Lyrant ZR-3...");
  driver_.Then(
      [](HWND dialog) {
        // Control id 0 stands for the dialog itself, so this reads its caption.
        EXPECT_EQ(DialogDriver::Text(dialog, 0), "About Lyrant ZR-3");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_PRODUCT), "Lyrant ZR-3");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_BUILD), VekAboutDialog::BuildTypeText());
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_ABOUT_VERSION), "Version: 1.1.3");
        // Searching backwards from position 0 can match at the very start and nowhere else, which
        // makes this a prefix test. The date after the prefix is left open.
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
  // The dialog is built directly, since the menu command shows the other credit. The script above
  // was queued without a button and relies on the driver's default, which has to be OK for DoModal
  // to return true.
  EXPECT_TRUE(VekAboutDialog(window_->GetHandle(), VekAboutDialog::kCreditVstPlugIn, 1).DoModal());
  // A credit number without a text gives an empty string. No dialog is shown for this check, so no
  // script has to be queued.
  EXPECT_EQ(VekAboutDialog(nullptr, 5, 0).CreditText(), "");
  // The date text must contain single spaces. The standard __DATE__ macro, for comparison, pads a
  // day below 10 with a second space, as in "Jan  5 2000".
  EXPECT_EQ(VekAboutDialog::DateText().find("  "), std::string::npos);
}

// --- Item information ---

namespace {

// What the dialog may change of an item, read back from the library.
struct ItemState {
  // The modification date is kept as the text made by Stamp, which lets the test put a marker word
  // in its place while the real time is not yet known.
  std::string author, copyright, comment, modified;
  // The three defaults are not stored with the author fields. The default instrument comes from
  // the registry, while the default MIDI link and preset come from the record of the fixture's
  // instrument.
  int default_instrument = 0;
  int default_midi_link = 0;
  int default_preset = 0;
  // Compares all seven fields, so a dialog that changes something besides the field under test
  // makes the row fail.
  bool operator==(const ItemState& other) const {
    return author == other.author && copyright == other.copyright && comment == other.comment &&
           modified == other.modified && default_instrument == other.default_instrument &&
           default_midi_link == other.default_midi_link && default_preset == other.default_preset;
  }
};

// Used by GoogleTest to print a mismatch. The comment is shown by its length because the fixture
// has one of more than 5000 characters, which would bury the other fields.
std::ostream& operator<<(std::ostream& out, const ItemState& state) {
  return out << "{" << state.author << "|" << state.copyright << "|" << state.comment.size()
             << " chars|" << state.modified << "|instrument " << state.default_instrument
             << "|map " << state.default_midi_link << "|preset " << state.default_preset << "}";
}

}  // namespace

// The members are public because the test table names them from outside: it takes pointers such as
// &VekItemInfoTest::map_, and its lambdas work through a VekItemInfoTest reference. C++ refuses
// both for protected members, even from the class that TEST_F derives.
class VekItemInfoTest : public VekDialogsTest {
 public:
  VekDb& Db() { return *vek_.GetDatabase(); }
  VekDbTree* Node(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

  // A tree row carries a type and the id of a record in the table for that type, so the type picks
  // the table first; anything but a preset or MIDI link is looked up among the patches. Called
  // before and after a dialog, it gives two snapshots to compare.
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
    // Reads the fixture's instrument whatever node was passed in, because a MIDI map's default
    // mark is stored there. A dialog on a preset that altered these ids would be noticed as well.
    const auto* patch = Db().Patches().GetById(Node(instrument_)->GetItem()).As<VekDbPatch>();
    state.default_midi_link = patch->id_midi_link_defaut;
    state.default_preset = patch->id_preset_defaut;
    return state;
  }

  void SetUp() override {
    VekDialogsTest::SetUp();
    instrument_ = vek_.FindTreeRowByPath({"Instruments", "Lyrant ZR-3"});
    ASSERT_TRUE(instrument_);
    // Two different ids are in use from here on: the tree row's id says where new items hang in
    // the library tree, and the patch id says which instrument record they belong to.
    const int parent = instrument_->GetId();
    const int patch_id = Node(instrument_)->GetItem();
    const KivDbRowPtr preset = Db().Presets().Create(parent, "Info Preset", "Ann", "(c) Ann",
                                                     "warm", "", Date(2001, 2, 3),
                                                     Date(2002, 3, 4), patch_id);
    // Create returns the stored record, while the dialog works on tree rows, so the matching row
    // is looked up by type and record id.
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
    // Placed beside the instrument, under the same parent, and not below it. Walking up from
    // anything in this folder therefore meets no instrument.
    const KivDbRowPtr folder =
        Db().Tree().CreateItem("Loose", VekDbTree::eFolder, 0, Node(instrument_)->GetParentId(),
                               true);
    // The counterpart to the map above: patch id 0 for no instrument, and no dates, so that the
    // dialog has to show empty date fields.
    const KivDbRowPtr loose = Db().MidiLinks().Create(folder->GetId(), "Loose Map", "", "", "",
                                                      "", kiv_no_date(), kiv_no_date(), 0);
    loose_map_ = Db().Tree().GetByTypeAndItem(VekDbTree::eMidiLink, loose->GetId());
    ASSERT_TRUE(preset_ && map_ && loose_map_);
    ASSERT_TRUE(OpenWindow(false));
  }

  KivDbRowPtr instrument_, preset_, map_, loose_map_;
};

// The rows run in order on the same library and build on one another. "instrument no longer
// default" needs the mark set two steps earlier, and the cancelled map row starts with the map
// already marked, so its untick would be visible if it were written.
TEST_F(VekItemInfoTest, OkAppliesExactlyWhatChangedAndCancelNothing) {
  struct Row {
    const char* name;
    // A pointer to member, so the row names one of the fixture's items and the loop fetches it
    // with this->*row.item.
    KivDbRowPtr VekItemInfoTest::*item;
    DialogDriver::Script edit;
    int button;
    // The expected state from the one before the dialog.
    std::function<void(ItemState&, VekItemInfoTest&)> expect;
    const char* screenshot;
  };
  // The new modification time cannot be known beforehand, so a marker word is stored and the loop
  // resolves it after the dialog. Rows that do not call this expect the old date to the second.
  const auto touched = [](ItemState& state, VekItemInfoTest&) { state.modified = "changed"; };
  // Changing just the default mark does not count as editing the item: the mark lives in the
  // registry or on the instrument, so those rows keep the modification date. The untouched map
  // matters for its bare line ends, which must survive an OK even though a Windows edit control
  // breaks lines with CR LF.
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
         // The registry holds the id of the patch record and not that of the tree row, hence
         // GetItem.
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
    // The expected state starts as a copy of this snapshot, and a row then changes just the fields
    // it is about. A row without an expect function demands that nothing changed.
    const ItemState before = Read(item);
    ItemState expected = before;
    if (row.expect) row.expect(expected, *this);
    driver_.Then(row.edit, row.button, row.screenshot ? row.screenshot : "");
    VekItemInfo(window_->GetHandle(), &Db(), item).Run();
    ItemState after = Read(item);
    // Resolves the marker: the date must differ from the old one and fall in the current year. The
    // actual text is then copied into the expected state, so the full comparison below can still
    // check the other six fields.
    if (expected.modified == "changed") {
      EXPECT_NE(after.modified, before.modified);
      EXPECT_EQ(after.modified.substr(0, 4), Stamp(kiv_local_time()).substr(0, 4));
      expected.modified = after.modified;
    }
    EXPECT_EQ(after, expected);
  }
  // A script left in the queue would mean that one of the dialogs never opened.
  EXPECT_EQ(driver_.pending(), 0u);
  EXPECT_EQ(driver_.captions().front(), "Edit Lyrant ZR-3 Informations");
}

TEST_F(VekItemInfoTest, TheDefaultMarkFollowsTheKindAndDatesShowWhenStored) {
  // Filled in by the first dialog's script and read by the second one's. Capturing them by
  // reference works because each Run returns only after its dialog has closed, while these locals
  // are still alive.
  RECT comments = {}, check = {}, ok_before = {};
  // The instrument's dialog: the mark enabled with its own text, the dates filled.
  driver_.Then(
      [&](HWND dialog) {
        EXPECT_TRUE(DialogDriver::Enabled(dialog, IDC_INFO_DEFAULT));
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_DEFAULT), "Set as default instrument");
        // The creation date is an edit control that must refuse typing, so its style bits are
        // tested.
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
        // Both sides are negative when the button moves up. If the comment box ended at 200 and
        // the mark at 220, the mark's row would take 20, and OK would have to sit 20 higher than
        // in the instrument's dialog.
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
        // Without an instrument above the map there is nowhere to store the default, so the mark
        // stays visible but disabled and carries a neutral text.
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_DEFAULT), "Mark as Default");
        EXPECT_FALSE(DialogDriver::Enabled(dialog, IDC_INFO_DEFAULT));
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_CREATED), "");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_INFO_MODIFIED), "");
      },
      IDCANCEL);
  VekItemInfo(window_->GetHandle(), &Db(), loose_map_).Run();
  EXPECT_EQ(driver_.shown(), 4);
  // The lookup behind the two map dialogs: it gives the instrument above a tree row, or an empty
  // pointer when there is none.
  EXPECT_EQ(VekItemInfo::FindOwningInstrument(map_)->GetId(), instrument_->GetId());
  EXPECT_FALSE(VekItemInfo::FindOwningInstrument(loose_map_));
}

// --- MIDI links ---

namespace {

// Three links: the volume on controller 7 (default channel) from 0.5, the strings on the pitch
// wheel (channel 2) and the volume on aftertouch (channel 3) between 0.25 and 0.75.
const char* const kThreeLinks =
    "{ pm\n  Volume 1 17 7 0.5 1\n  String_And_Excitators 44 2 129 0 1\n"
    "  Volume 1 3 128 0.25 0.75\n}\n";

// The row of the list that shows the controller text.
int RowWith(HWND dialog, const std::string& controller) {
  // Finds a row by its content, because its position depends on how the list is sorted. The
  // separators on both sides confine the match to the middle column and to the whole text, so "7"
  // finds neither "17" nor "74".
  const std::vector<std::string> rows = DialogDriver::ListRows(dialog, IDC_LINKS_LIST);
  for (size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].find(" | " + controller + " | ") != std::string::npos) {
      return static_cast<int>(row);
    }
  }
  // ADD_FAILURE records the failure without leaving the function, so a value still has to be
  // returned.
  ADD_FAILURE() << "no row for controller " << controller;
  return -1;
}

// Sends the dialog the notification a list view sends its parent when a header is clicked: no
// item, hence -1, and the zero-based column in iSubItem. Column 1 is the controller and 2 the
// channel. SendMessage returns after the handler has run, so the list can be read at once.
void ClickColumn(HWND dialog, int column) {
  NMLISTVIEW click = {};
  click.hdr.hwndFrom = GetDlgItem(dialog, IDC_LINKS_LIST);
  click.hdr.idFrom = IDC_LINKS_LIST;
  click.hdr.code = LVN_COLUMNCLICK;
  click.iItem = -1;
  click.iSubItem = column;
  SendMessageA(dialog, WM_NOTIFY, IDC_LINKS_LIST, reinterpret_cast<LPARAM>(&click));
}

}  // namespace

class VekMidiLinksTest : public VekDialogsTest {
 protected:
  void SetUp() override {
    VekDialogsTest::SetUp();
    ASSERT_TRUE(OpenWindow(false));
  }
  // The document's links: "instance parameter channel controller minimum maximum" each.
  std::vector<std::string> Links() {
    // Reads the links from the document and not from the dialog, so changes that exist just in an
    // open list do not appear here.
    std::vector<VekMidiLinkInfo> links;
    vek_.Document()->CollectMidiLinks(links);
    std::vector<std::string> lines;
    for (const VekMidiLinkInfo& info : links) {
      char line[160];
      // %.6g drops trailing zeros, so 0.5 prints as "0.5" and 1 as "1". The expected lines must be
      // written the same way.
      std::snprintf(line, sizeof line, "%s %d %d %d %.6g %.6g", info.link.instance_name.c_str(),
                    info.link.parameter_id, info.link.channel, info.link.controller,
                    info.link.minimum, info.link.maximum);
      lines.push_back(line);
    }
    // Sorted as text, so the order in which the document keeps its links does not matter. Expected
    // lists must follow the same order, in which "Volume 1 17" comes before "Volume 1 3".
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(VekMidiLinksTest, TheListAppliesExactlyWhatChangedOnOkAndNothingOnCancel) {
  using Lines = std::vector<std::string>;
  // The links of kThreeLinks in the form and order that Links returns them.
  const Lines loaded = {"String_And_Excitators 44 2 129 0 1", "Volume 1 17 7 0.5 1",
                        "Volume 1 3 128 0.25 0.75"};
  // Each row scripts the list dialog and, for Edit, the editor it opens.
  struct Row {
    const char* name;
    DialogDriver::Script list;
    int list_button;
    // A null script means that the list dialog opens no editor, and the loop then queues nothing
    // for one.
    DialogDriver::Script editor;
    int editor_button;
    Lines expected;
    const char* list_screenshot;
    const char* editor_screenshot;
  };
  // Pressing Edit opens a second modal dialog from inside this script. It takes the next script in
  // the queue, which is why the loop queues the list's script first and the editor's second.
  const auto edit_volume = [](HWND dialog) {
    DialogDriver::SelectListRows(dialog, IDC_LINKS_LIST, {RowWith(dialog, "7")});
    DialogDriver::Press(dialog, IDC_LINKS_EDIT);
  };
  const Row rows[] = {
      {"untouched list",
       [](HWND dialog) {
         const std::vector<std::string> shown = DialogDriver::ListRows(dialog, IDC_LINKS_LIST);
         EXPECT_EQ(shown.size(), 3u);
         EXPECT_EQ(shown[RowWith(dialog, "7")], "Output Volume | 7 | Default");
         EXPECT_EQ(shown[RowWith(dialog, "Aftertouch")], "Output Volume | Aftertouch | 3");
         EXPECT_NE(shown[RowWith(dialog, "Pitch Wheel")].find(" | Pitch Wheel | 2"),
                   std::string::npos);
         // With no row selected there is nothing to edit or remove, so both buttons start
         // disabled.
         EXPECT_FALSE(DialogDriver::Enabled(dialog, IDC_LINKS_EDIT));
         EXPECT_FALSE(DialogDriver::Enabled(dialog, IDC_LINKS_REMOVE));
       },
       IDOK, nullptr, IDOK, loaded, "dialog_midi_links", nullptr},
      {"editor untouched: 0.5 stays 0.5", edit_volume, IDOK,
       [](HWND dialog) {
         EXPECT_EQ(DialogDriver::Text(dialog, 0), "Edit MIDI Link");
         EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_PARAMETER), "Output Volume");
         EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_CONTROLLER), "7 - Volume (Coarse)");
         EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_CHANNEL), "Default");
         // The slider has positions 0 to 127, and 0.5 falls at 63.5, which rounds to 64.
         // Converting back would give 64/127, about 0.504, so an untouched OK has to keep the
         // stored value and not recompute it from the position.
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_LINK_MINIMUM, TBM_GETPOS, 0, 0), 64);
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_LINK_MAXIMUM, TBM_GETPOS, 0, 0), 127);
         EXPECT_FALSE(DialogDriver::Text(dialog, IDC_LINK_MINIMUM_TEXT).empty());
       },
       IDOK, loaded, nullptr, "dialog_edit_midi_link"},
      {"editor: controller, channel and maximum", edit_volume, IDOK,
       [](HWND dialog) {
         // The list starts with the pitch wheel and aftertouch, which shifts every controller by
         // two: controller 11 is at index 13.
         DialogDriver::Choose(dialog, IDC_LINK_CONTROLLER, 11 + 2);
         DialogDriver::Choose(dialog, IDC_LINK_CHANNEL, 5);
         const std::string before = DialogDriver::Text(dialog, IDC_LINK_MAXIMUM_TEXT);
         // Moves the maximum below the untouched minimum, giving the range 0.5 to 0 in the
         // expected line. The value text beside the slider must follow the move while the dialog
         // is still open.
         DialogDriver::Slide(dialog, IDC_LINK_MAXIMUM, 0);
         EXPECT_NE(DialogDriver::Text(dialog, IDC_LINK_MAXIMUM_TEXT), before);
       },
       IDOK,
       {"String_And_Excitators 44 2 129 0 1", "Volume 1 3 128 0.25 0.75", "Volume 1 5 11 0.5 0"},
       nullptr, nullptr},
      {"editor changes, list cancelled", edit_volume, IDCANCEL,
       [](HWND dialog) { DialogDriver::Choose(dialog, IDC_LINK_CHANNEL, 9); }, IDOK, loaded,
       nullptr, nullptr},
      {"two rows removed",
       [](HWND dialog) {
         DialogDriver::SelectListRows(dialog, IDC_LINKS_LIST,
                                      {RowWith(dialog, "7"), RowWith(dialog, "Aftertouch")});
         // Edit works on a single row, while Remove accepts several.
         EXPECT_FALSE(DialogDriver::Enabled(dialog, IDC_LINKS_EDIT));
         EXPECT_TRUE(DialogDriver::Enabled(dialog, IDC_LINKS_REMOVE));
         DialogDriver::Press(dialog, IDC_LINKS_REMOVE);
         // The list shrinks at once, but the document changes with OK, as the row that cancels
         // after removing everything shows.
         EXPECT_EQ(DialogDriver::ListRows(dialog, IDC_LINKS_LIST).size(), 1u);
       },
       IDOK, nullptr, IDOK, {"String_And_Excitators 44 2 129 0 1"}, nullptr, nullptr},
      {"remove all, then Cancel",
       [](HWND dialog) { DialogDriver::Press(dialog, IDC_LINKS_REMOVE_ALL); }, IDCANCEL, nullptr,
       IDOK, loaded, nullptr, nullptr},
      {"remove all, then OK",
       [](HWND dialog) { DialogDriver::Press(dialog, IDC_LINKS_REMOVE_ALL); }, IDOK, nullptr,
       IDOK, {}, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Loads the three links afresh, so a row that edits or removes some does not affect the next.
    ASSERT_TRUE(vek_.Document()->ReadMidiLinksText(kThreeLinks));
    ASSERT_EQ(Links(), loaded);
    driver_.Then(row.list, row.list_button, row.list_screenshot ? row.list_screenshot : "");
    if (row.editor) {
      driver_.Then(row.editor, row.editor_button,
                   row.editor_screenshot ? row.editor_screenshot : "");
    }
    std::string label;
    bool checkable = false, checked = false;
    ASSERT_TRUE(window_->QueryCommand(ID_MIDI_EDIT_LINKS, label, checkable, checked));
    ASSERT_TRUE(window_->DoCommand(ID_MIDI_EDIT_LINKS));
    // Shows that the editor did open in the rows that scripted one; otherwise its script would
    // still be waiting.
    EXPECT_EQ(driver_.pending(), 0u);
    EXPECT_EQ(Links(), row.expected);
  }
}

TEST_F(VekMidiLinksTest, AHeaderClickSortsByThatColumnsText) {
  ASSERT_TRUE(vek_.Document()->ReadMidiLinksText(
      "{ pm\n  Volume 1 9 7 0 1\n  Volume 1 10 11 0 1\n  Volume 1 17 64 0 1\n}\n"));
  driver_.Then(
      [](HWND dialog) {
        // Sorts by the channel column. Digits come before letters, so "Default" ends up last.
        ClickColumn(dialog, 2);
        std::vector<std::string> rows = DialogDriver::ListRows(dialog, IDC_LINKS_LIST);
        // Plain text order: "10" before "9".
        EXPECT_EQ(rows, (std::vector<std::string>{"Output Volume | 11 | 10",
                                                  "Output Volume | 7 | 9",
                                                  "Output Volume | 64 | Default"}));
        // Sorts by the controller column, again as text: "11", "64", "7". The order differs from
        // the one before, so a click that did nothing would be noticed.
        ClickColumn(dialog, 1);
        rows = DialogDriver::ListRows(dialog, IDC_LINKS_LIST);
        EXPECT_EQ(rows.front(), "Output Volume | 11 | 10");
        EXPECT_EQ(rows.back(), "Output Volume | 7 | 9");
      },
      IDCANCEL);
  EXPECT_TRUE(window_->DoCommand(ID_MIDI_EDIT_LINKS));
  EXPECT_EQ(driver_.shown(), 1);
}

TEST_F(VekMidiLinksTest, AddMidiLinkFromTheCurrentParameter) {
  Synth* synth = vek_.Document()->GetSynth();
  std::string label = "Add MIDI Link...";
  bool checkable = false, checked = false;
  // The pair -1, -1 stands for no current parameter, and the command is unavailable without one.
  synth->SetCurrentParameter(-1, -1);
  EXPECT_FALSE(window_->QueryCommand(ID_MIDI_ADD_LINK, label, checkable, checked));
  synth->SetCurrentParameter(lyrant_module_id(LyrantModule::volume), 1);
  EXPECT_TRUE(window_->QueryCommand(ID_MIDI_ADD_LINK, label, checkable, checked));
  EXPECT_EQ(label, "Add MIDI Link to Output Volume...");
  // An empty text clears the links, so the list checked later holds nothing but the one added
  // here.
  ASSERT_TRUE(vek_.Document()->ReadMidiLinksText(""));

  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(DialogDriver::Text(dialog, 0), "Add MIDI Link");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_CONTROLLER),
                  "1 - Modulation Wheel (Coarse)");
        EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_CHANNEL), "Default");
        // 128 controllers plus the pitch wheel and aftertouch.
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_LINK_CONTROLLER, CB_GETCOUNT, 0, 0), 130);
        DialogDriver::Choose(dialog, IDC_LINK_CONTROLLER, 0);  // the pitch wheel
        DialogDriver::Slide(dialog, IDC_LINK_MINIMUM, 127);
        DialogDriver::Slide(dialog, IDC_LINK_MAXIMUM, 0);  // a range may run downwards
      },
      IDOK, "dialog_add_midi_link");
  EXPECT_TRUE(window_->DoCommand(ID_MIDI_ADD_LINK));
  // The choices above, traced: the untouched channel "Default" is stored as 17, the pitch wheel at
  // index 0 as controller 129, slider position 127 as 1 and position 0 as 0.
  EXPECT_EQ(Links(), std::vector<std::string>{"Volume 1 17 129 1 0"});
  EXPECT_TRUE(vek_.Document()->IsMidiLinksDirty());

  // Cancelled from the context menu: nothing added.
  driver_.Then([](HWND dialog) { DialogDriver::Choose(dialog, IDC_LINK_CHANNEL, 4); }, IDCANCEL);
  // The command counts as handled even when the user cancels the dialog, so the result is true and
  // the number of links tells the outcome.
  EXPECT_TRUE(window_->DoCommand(ID_CONTEXT_ADD_LINK));
  EXPECT_EQ(Links().size(), 1u);
}

TEST_F(VekMidiLinksTest, TheEditorKeepsValuesItsListsCannotShow) {
  // The editor is run directly, with values a link from the document need not have: controller 200
  // has no entry in the list. On OK such a value must come back unchanged and not be replaced by
  // the empty selection.
  VekMidiLinkEdit editor(window_->GetHandle());
  driver_.Then([](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_LINK_CONTROLLER, CB_GETCURSEL, 0, 0), CB_ERR);
    // No formatter: the value texts are the positions.
    EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_MINIMUM_TEXT), "3");
    EXPECT_EQ(DialogDriver::Text(dialog, IDC_LINK_PARAMETER), "N/A");
  });
  EXPECT_TRUE(editor.Run(false, "N/A", 200, 17, 3, 120, nullptr));
  EXPECT_EQ(editor.controller, 200);
  EXPECT_EQ(editor.channel, 17);
  EXPECT_EQ(editor.minimum_position, 3);
  EXPECT_EQ(editor.maximum_position, 120);
  // Index and controller both ways.
  const std::pair<int, int> pairs[] = {{129, 0}, {128, 1}, {0, 2}, {127, 129}};
  for (const auto& [controller, index] : pairs) {
    EXPECT_EQ(midi_controller_to_entry(controller), index);
    EXPECT_EQ(midi_entry_to_controller(index), controller);
  }
  // The function takes a list index, hence the "+ 2". Controller 35 has an entry with a dash but
  // nothing after it, and controller 20 is shown as the bare number.
  EXPECT_EQ(midi_controller_entry_text(35 + 2), "35 - ");
  EXPECT_EQ(midi_controller_entry_text(20 + 2), "20");
  EXPECT_EQ(VekMidiLinkEdit::PositionOf(0.5f), 64);
}

// --- Audio and MIDI ports (the standalone program's) ---

namespace {

// MIDI input 2 cannot be opened.
class ThirdPortFails : public CMidiInputPort {
 public:
  // Port 2 is refused before the base class is reached; the other ids go through the ordinary
  // Init.
  bool Init(int port_id, MidiPortNotifyCallback callback, void* user,
            CMidiInputPortManager* manager) override {
    return port_id != 2 && CMidiInputPort::Init(port_id, callback, user, manager);
  }
};

// Ports of a standalone program: three outputs (one that cannot tell its buffer size, so it never
// opens, and the silent "None" one) and three MIDI inputs, the last of which never opens.
class StandalonePortFactory : public HeadlessPortFactory {
 public:
  using HeadlessPortFactory::HeadlessPortFactory;
  CMidiInputPort* CreateMidiInputPort() override { return new ThirdPortFails(); }
  // Ids count from 0 and names from 1, so the port with id 2 that cannot open is shown as "MIDI In
  // 3".
  bool GetMidiPortName(int id, std::string& name) override {
    name = "MIDI In " + std::to_string(id + 1);
    return true;
  }
};

class StandaloneVek : public LyrantHeadlessVek {
 public:
  StandaloneVek()
      : LyrantHeadlessVek(false, 44100, {{"Headless"}, {"Broken", -1}, {"None"}}) {}
  // Creates a factory of the test's own type, so the device list given to the base constructor is
  // repeated here and the two must stay equal. The three MIDI ports match the ids 0 to 2 that
  // OpenMidiPorts asks about.
  CPortFactory* CreatePortFactory() override {
    auto* factory = new StandalonePortFactory(44100, std::vector<HeadlessDevice>{
                                                          {"Headless"}, {"Broken", -1}, {"None"}});
    factory->midi_port_count = 3;
    return factory;
  }
};

}  // namespace

// Builds the standalone program around its own StandaloneVek instead of using VekWindowTest. The
// instrument is started before the window is created, because Initialize needs the library that
// the instrument provides.
class VekPortDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vek_.StartInstrument());
    window_ = std::make_unique<TestWindow>(&vek_, true);
    const KivSize size = VekWindow::DefaultEditorSize();
    ASSERT_TRUE(window_->Create(nullptr, "Lyrant", size, nullptr, nullptr,
                                KivBackground(KivBackground::kFace)));
    window_->Show(true);
    ASSERT_TRUE(window_->Initialize(vek_.GetDatabase(), true));
    desktop::Pump();
  }
  // The window goes first because it was given a pointer to vek_. Messages it leaves behind are
  // pumped before the instrument shuts down, and the shared sprites are released when nothing
  // draws any more.
  void TearDown() override {
    window_->Destroy();
    window_.reset();
    desktop::Pump();
    vek_.Shutdown();
    LyrantSprites::ReleaseInstance();
  }
  AudioPortManager& Audio() { return vek_.GetAudioPortManager(); }
  CMidiInputPortManager& Midi() { return vek_.GetMidiInputPortManager(); }
  std::vector<bool> OpenMidiPorts() {
    return {Midi().IsPortOpen(0), Midi().IsPortOpen(1), Midi().IsPortOpen(2)};
  }

  // Declared first so that the test registry is in place before vek_ is constructed and is removed
  // after it. For the same reason interaction_ stands before the driver that refers to it.
  TestRegistry registry_;
  StandaloneVek vek_;
  ScriptedInteraction interaction_;
  DialogDriver driver_{interaction_};
  std::unique_ptr<TestWindow> window_;
};

TEST_F(VekPortDialogsTest, TheAudioPortChangesOnOkAndAFailedPortKeepsTheOldOne) {
  std::string label;
  bool checkable = false, checked = false;
  EXPECT_TRUE(window_->QueryCommand(ID_AUDIO_SETTINGS, label, checkable, checked));
  // The port that opens at start offers no control panel, so its command is unavailable.
  EXPECT_FALSE(window_->QueryCommand(ID_AUDIO_CONTROL_PANEL, label, checkable, checked));
  ASSERT_EQ(Audio().GetOutputPortIndex(), 0);

  struct Row {
    const char* name;
    DialogDriver::Script edit;
    int button;
    // The rows share one running program, so the port opened by the second row is the starting
    // point of the third and fourth.
    int open_index;
    // The number of message boxes since the start of the test, not of this row. The last row
    // therefore still expects 1, which means it added none.
    size_t warnings;
  };
  const Row rows[] = {
      {"Cancel keeps the port",
       [](HWND dialog) { DialogDriver::SelectListBox(dialog, IDC_AUDIO_PORTS, 2); }, IDCANCEL, 0,
       0},
      {"another port",
       [](HWND dialog) {
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_AUDIO_PORTS, LB_GETCOUNT, 0, 0), 3);
         EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_AUDIO_PORTS, LB_GETCURSEL, 0, 0), 0);
         DialogDriver::SelectListBox(dialog, IDC_AUDIO_PORTS, 2);
       },
       IDOK, 2, 0},
      {"a port that fails: the old one plays on, the dialog stays and says why",
       [](HWND dialog) {
         // The script presses OK itself and then finds the dialog still open. The button given
         // with the row, Cancel, is what finally closes it, and the port from the row before must
         // still be playing.
         DialogDriver::SelectListBox(dialog, IDC_AUDIO_PORTS, 1);
         DialogDriver::Press(dialog, IDOK);
         EXPECT_TRUE(IsWindowVisible(dialog));
       },
       IDCANCEL, 2, 1},
      {"the same saved port", nullptr, IDOK, 2, 1},
  };
  bool first = true;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    driver_.Then(row.edit, row.button, first ? "dialog_audio_ports" : "");
    first = false;
    EXPECT_TRUE(window_->DoCommand(ID_AUDIO_SETTINGS));
    EXPECT_EQ(Audio().GetOutputPortIndex(), row.open_index);
    EXPECT_TRUE(Audio().GetOutputPort() != nullptr);
    EXPECT_EQ(interaction_.boxes.size(), row.warnings);
  }
  EXPECT_EQ(interaction_.Texts().front(),
            "The audio port \"Broken Output\" could not be opened. The port \"None Output\" "
            "plays on.");
  EXPECT_TRUE(Audio().IsCurrentPortSaved());
}

TEST_F(VekPortDialogsTest, MidiPortsOpenAndCloseAsMarkedAndAFailureKeepsTheDialog) {
  // Every port but the one that fails opened at start.
  ASSERT_EQ(OpenMidiPorts(), (std::vector<bool>{true, true, false}));
  // Port 0 closed.
  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_GETCOUNT, 0, 0), 3);
        char name[32] = {};
        SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(name));
        EXPECT_STREQ(name, "MIDI In 3");
        // LB_GETSEL returns a positive number for a selected entry and 0 for an unselected one, so
        // the marks must match the ports that are open.
        EXPECT_GT(SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_GETSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_MIDI_PORTS, LB_GETSEL, 2, 0), 0);
        DialogDriver::SelectListBox(dialog, IDC_MIDI_PORTS, 0, false);
      },
      IDOK, "dialog_midi_ports");
  EXPECT_TRUE(window_->DoCommand(ID_MIDI_SETTINGS));
  EXPECT_EQ(OpenMidiPorts(), (std::vector<bool>{false, true, false}));
  // Kept as the baseline for the next dialog. The check that it is above zero makes sure the
  // counter does react to saving.
  const int saves = vek_.Factory()->saved_list_writes;
  EXPECT_GT(saves, 0);

  // Port 2 cannot open: the warning, the dialog stays, port 0 stays open, nothing saved.
  driver_.Then(
      [](HWND dialog) {
        // Port 0 can open and port 2 cannot. The OK still opens port 0, and the Cancel that
        // follows does not close it again, but the saved list is left alone because the attempt
        // failed as a whole.
        DialogDriver::SelectListBox(dialog, IDC_MIDI_PORTS, 0, true);
        DialogDriver::SelectListBox(dialog, IDC_MIDI_PORTS, 2, true);
        DialogDriver::Press(dialog, IDOK);
        EXPECT_TRUE(IsWindowVisible(dialog));
      },
      IDCANCEL);
  EXPECT_TRUE(window_->DoCommand(ID_MIDI_SETTINGS));
  EXPECT_EQ(interaction_.Texts(), std::vector<std::string>{"One or more ports could not be opened."});
  EXPECT_EQ(OpenMidiPorts(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(vek_.Factory()->saved_list_writes, saves);

  // Everything deselected: all closed, an empty list saved.
  driver_.Then([](HWND dialog) {
    // Queued without a button, so the driver's default OK applies the empty selection.
    for (int port = 0; port < 3; ++port) DialogDriver::SelectListBox(dialog, IDC_MIDI_PORTS, port, false);
  });
  EXPECT_TRUE(window_->DoCommand(ID_MIDI_SETTINGS));
  EXPECT_EQ(OpenMidiPorts(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(vek_.Factory()->saved_list, "");
}

// Learning needs only the current parameter, which the panel's controls set when touched: the
// next controller that moves is linked to it, and the links dialog then lists it.
TEST_F(VekMidiLinksTest, ALearnedLinkReachesTheList) {
  ASSERT_TRUE(vek_.Document()->ReadMidiLinksText(""));
  vek_.Document()->GetSynth()->SetCurrentParameter(lyrant_module_id(LyrantModule::volume), 1);
  std::string label = "Learn &MIDI Link";
  bool checkable = false, checked = false;
  ASSERT_TRUE(window_->QueryCommand(ID_MIDI_LEARN_LINK, label, checkable, checked));
  EXPECT_EQ(label, "Learn MIDI Link for Output Volume");
  ASSERT_TRUE(window_->DoCommand(ID_MIDI_LEARN_LINK));
  // A control change message: status 0xB0 is that message on the first channel, 74 the controller
  // and 100 its value.
  vek_.PostMidi(0, 0xB0, 74, 100);
  std::vector<float> left, right;
  // The posted message is handled while audio is rendered, so two blocks are run before the links
  // are read.
  vek_.RenderFrames(LyrantHeadlessVek::kBlock * 2, left, right);
  const std::vector<std::string> links = Links();
  ASSERT_EQ(links.size(), 1u);
  // Checks the parameter and, in the next line, the controller, but leaves the learned channel and
  // range open.
  EXPECT_EQ(links[0].rfind("Volume 1 ", 0), 0u);
  EXPECT_NE(links[0].find(" 74 "), std::string::npos);
  driver_.Then(
      [](HWND dialog) {
        EXPECT_EQ(DialogDriver::ListRows(dialog, IDC_LINKS_LIST).size(), 1u);
        EXPECT_NE(DialogDriver::ListRows(dialog, IDC_LINKS_LIST)[0].find(" | 74 | "),
                  std::string::npos);
      },
      IDCANCEL);
  EXPECT_TRUE(window_->DoCommand(ID_MIDI_EDIT_LINKS));
}

// An output port with a control panel: the command warns first, then asks the port to show its
// panel over the window; a panel that cannot be found says so.
TEST(VekAudioControlPanel, ShowsTheOutputPortsPanelAfterItsWarningAndSaysWhenItCannot) {
  const std::string restart =
      "The application may need to be closed before the modifications take effect.";
  // Both cases begin with the restart warning. The comparison with the recorded texts covers their
  // order too, so the message about a missing panel has to come second.
  const struct {
    HeadlessPanel panel;
    std::vector<std::string> texts;
  } cases[] = {
      {HeadlessPanel::kShows, {restart}},
      {HeadlessPanel::kMissing,
       {restart, "Sorry, the latency configuration dialog was not found."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.size());
    // Each case builds the whole program anew. The registry is declared before the instrument, so
    // it is in place first and goes away last.
    TestRegistry registry;
    LyrantHeadlessVek vek(false, 44100, {{"Panel", 512, true, c.panel}});
    ASSERT_TRUE(vek.StartInstrument());
    ScriptedInteraction interaction;
    auto window = std::make_unique<TestWindow>(&vek, true);
    ASSERT_TRUE(window->Create(nullptr, "Lyrant", VekWindow::DefaultEditorSize(), nullptr, nullptr,
                              KivBackground(KivBackground::kFace)));
    window->Show(true);
    ASSERT_TRUE(window->Initialize(vek.GetDatabase(), true));
    desktop::Pump();
    std::string label;
    bool checkable = false, checked = false;
    EXPECT_TRUE(window->QueryCommand(ID_AUDIO_CONTROL_PANEL, label, checkable, checked));
    EXPECT_TRUE(window->DoCommand(ID_AUDIO_CONTROL_PANEL));
    // The manager hands out the general port type, while the request counter and the parent window
    // are members of the headless one.
    auto* port = dynamic_cast<HeadlessAudioOutputPort*>(vek.GetAudioPortManager().GetOutputPort());
    ASSERT_NE(port, nullptr);
    // One request is expected in both cases: the port is asked even when its panel turns out to be
    // missing, and the second message follows from that attempt.
    EXPECT_EQ(port->panel_requests, 1);
    EXPECT_EQ(port->panel_parent, window->GetHandle());
    EXPECT_EQ(interaction.Texts(), c.texts);
    // The same order as in the port fixture: the window is gone and its messages are pumped before
    // the instrument it points to shuts down. Doing this inside the loop lets the next case start
    // fresh.
    window->Destroy();
    window.reset();
    desktop::Pump();
    vek.Shutdown();
    LyrantSprites::ReleaseInstance();
  }
}
