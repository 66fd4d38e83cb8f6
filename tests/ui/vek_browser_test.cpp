// The library browser in the real instrument window under Wine: the tree of the shipped library,
// rows that come and go, deleting with its question and focus rule as one unit of work, copy and
// paste through the real clipboard, and drags with the real mouse.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <vector>

#include "kiv/gui/kiv_clipboard.h"
#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "tests/support/desktop.h"
#include "tests/ui/vek_browser_fixture.h"
#include "ui/browser/vek_browser.h"
#include "ui/browser/vek_browser_item.h"
#include "ui/browser/vek_library_identity.h"
#include "ui/browser/vek_row_id_text.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/document/document_player.h"
#include "ui/document/prepatched_document_ui.h"
#include "ui/resources/lyrant_dialog_ids.h"
#include "ui/window/vek_synth_panel.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Answers the file dialogs with fixed paths (the rest as the fixture's script does).
class FileDialogs : public ScriptedInteraction {
 public:
  std::string open_file;
  std::string save_file;
  std::string proposed_name;
  bool ShowOpenFileDialog(KivOpenFileRequest& request) override {
    request.files = open_file;
    return !open_file.empty();
  }
  bool ShowSaveFileDialog(KivSaveFileRequest& request) override {
    proposed_name = request.initial_name;
    request.file = save_file;
    return !save_file.empty();
  }
};

TEST(BrowserRowIdText, CarriesTheLibrarysIdentityAndReadsIdsUpToTheFirstOtherToken) {
  EXPECT_EQ(vek_row_id_text("ab12", {12, 7}), "#ab12 12 7 ");
  struct Case {
    const char* text;
    const char* identity;
    std::vector<int> ids;
  } cases[] = {
      {"#ab12 12 7 ", "ab12", {12, 7}},
      {"12 7 x 9", "", {12, 7}},
      {"  #id\t3\n4 ", "id", {3, 4}},
      {"#id 12x 4", "id", {}},
      {"#id 99999999999 4", "id", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    const VekRowIdText parsed = vek_parse_row_id_text(c.text);
    EXPECT_EQ(parsed.library_identity, c.identity) << c.text;
    EXPECT_EQ(parsed.ids, c.ids) << c.text;
  }
}

TEST(BrowserItemIcons, FollowTheKindAndOnlyFoldersInstrumentsModulesAndSubPatchesChangeWhenSelected) {
  struct Case {
    int kind, image, selected;
  } cases[] = {
      {1, -1, -1}, {2, 0, 7},  {3, 0, 7},  {4, 0, 7},  {5, -1, -1}, {6, 0, 7},
      {7, 1, 8},   {8, 2, 9},  {9, 3, 3},  {10, 4, 10}, {11, -1, -1}, {12, 5, 5},
      {13, 0, 7},  {14, -1, -1}, {15, 0, 7}, {16, 6, 6},  {17, 0, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VekBrowserItem::ImageOfKind(c.kind), c.image) << c.kind;
    EXPECT_EQ(VekBrowserItem::SelectedImageOfKind(c.kind), c.selected) << c.kind;
  }
}

TEST_F(BrowserTest, TheTreeShowsTheLibraryAndFollowsItsRows) {
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(Shown(nullptr), (std::vector<std::string>{"Factory", "Imports"}));

  // A row put directly under the root shows at once, in its sorted place.
  NewFolder("Mine", Instrument());
  EXPECT_EQ(Shown(nullptr), (std::vector<std::string>{"Factory", "Imports", "Mine"}));

  // Revealing a deep row opens (and stores as open) the rows above it, and selects it.
  NewPreset("Solo Cello", NewFolder("Test Strings", Node("Factory")));
  const KivDbRowPtr cello = Node("Factory/Test Strings/Solo Cello");
  VekBrowserItem* item = Select(cello);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsSelected());
  EXPECT_TRUE(Node("Factory/Test Strings").As<VekDbTree>()->IsExpanded());
  EXPECT_EQ(item->GetImageIndex(), 3);
  EXPECT_FALSE(Browser()->FindItem(Node("Factory")->GetId())->IsEditable()) << "top level";

  // A row stored under an open folder shows there; one deleted goes.
  VekBrowserItem* bowed = Browser()->FindItem(Node("Factory/Test Strings")->GetId());
  const KivDbRowPtr added = NewFolder("Added", Node("Factory/Test Strings"));
  std::vector<std::string> under = Shown(bowed);
  EXPECT_EQ(std::count(under.begin(), under.end(), "Added"), 1);
  Tree().DeleteById(added->GetId());
  under = Shown(bowed);
  EXPECT_EQ(std::count(under.begin(), under.end(), "Added"), 0);

  // Enter on a folder closes it, and it stays closed when the tree is built again; Enter on a
  // preset hands it to the window.
  Select(Node("Factory/Test Strings"));
  desktop::KeyDown(VK_RETURN);
  desktop::KeyUp(VK_RETURN);
  desktop::Pump();
  EXPECT_FALSE(Node("Factory/Test Strings").As<VekDbTree>()->IsExpanded());
  Browser()->RefreshChildren(nullptr);
  EXPECT_EQ(Shown(Browser()->FindItem(Node("Factory")->GetId())).size(),
            static_cast<size_t>(Tree().CountChildren(Node("Factory")->GetId())));
  EXPECT_EQ(Browser()->FindItem(cello->GetId()), nullptr) << "inside the closed folder";

  // Renaming to another letter case keeps the row and stores the new name.
  const KivDbRowPtr lead = NewPreset("Lead", Node("Factory"));
  VekBrowserItem* shown = Select(lead);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->IsEditable());
  shown->Rename("lead");
  EXPECT_EQ(lead.As<VekDbTree>()->GetName(), "lead");
  std::string label;
  Browser()->FindItem(lead->GetId())->GetText(label);
  EXPECT_EQ(label, "lead");

  // Names are UTF-8 in the library and in the code page (1252 here) in the tree: a label typed
  // there is stored in UTF-8, and one left as shown keeps what the code page cannot show.
  const std::string omega = "\xCE\xA9mega Caf\xC3\xA9";
  const KivDbRowPtr cafe = NewPreset(omega, Node("Factory"));
  ASSERT_NE(Select(cafe), nullptr);
  Browser()->FindItem(cafe->GetId())->GetText(label);
  EXPECT_EQ(label.substr(1), "mega Caf\xE9");  // the omega as the code page best shows it
  Browser()->FindItem(cafe->GetId())->Rename(label.c_str());
  EXPECT_EQ(cafe.As<VekDbTree>()->GetName(), omega);
  Browser()->FindItem(cafe->GetId())->Rename("Caf\xE9 Noir");
  EXPECT_EQ(cafe.As<VekDbTree>()->GetName(), "Caf\xC3\xA9 Noir");
  Browser()->FindItem(cafe->GetId())->GetText(label);
  EXPECT_EQ(label, "Caf\xE9 Noir");
  // Renamed elsewhere (the document's commands, another window): the row shows it the same way.
  cafe.As<VekDbTree>()->Rename("Caf\xC3\xA9 Blanc");
  char shown_text[64] = {};
  TVITEMA native = {};
  native.mask = TVIF_TEXT;
  native.hItem = Browser()->FindItem(cafe->GetId())->GetHandle();
  native.pszText = shown_text;
  native.cchTextMax = sizeof shown_text;
  SendMessageA(Browser()->GetTreeView()->GetNativeWindow(), TVM_GETITEMA, 0,
               reinterpret_cast<LPARAM>(&native));
  EXPECT_STREQ(shown_text, "Caf\xE9 Blanc");

  // Info on a preset opens the item information dialog over the window, for that row.
  std::vector<std::string> templates;
  interaction_.on_dialog = [&](const KivModalDialogRequest& request) -> intptr_t {
    templates.push_back(IS_INTRESOURCE(request.template_name)
                            ? std::to_string(reinterpret_cast<uintptr_t>(request.template_name))
                            : std::string(request.template_name));
    return IDCANCEL;
  };
  EXPECT_EQ(Label(ID_EDIT_INFO), "Preset &Info...\tCtrl+I");
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_INFO));
  EXPECT_EQ(templates, (std::vector<std::string>{std::to_string(IDD_ITEM_INFO)}));
  interaction_.on_dialog = nullptr;

  Select(Node("Factory/Bowed"));
  EXPECT_EQ(Label(ID_FILE_OPEN_PRESET), "Open P&reset\tCtrl+I");
  desktop::SaveScreenshot(window_->GetHandle(), "vek_browser_library");
}

TEST_F(BrowserTest, DeleteAsksTakesTheSubtreeWholeAndOnlyWithTheBrowserFocused) {
  ASSERT_NE(Open(), nullptr);
  const KivDbRowPtr doomed = NewFolder("Doomed", Node("Factory"));
  const KivDbRowPtr inner = NewFolder("Inner", doomed);
  const KivDbRowPtr kept = NewPreset("Kept Sound", inner);
  const KivDbRowPtr first = NewPreset("First Sound", doomed);
  const int preset_id = kept.As<VekDbTree>()->GetItem();
  // Two instruments name the preset as their default.
  std::tm now = {};
  const KivDbRowPtr other = Db().Patches().Create(Node("Factory")->GetId(), "Other", "", "", "",
                                                  "", now, now, false, 0, 2, preset_id, 0);
  KivDbRowPtr patch = Db().Patches().GetById(1);
  patch.As<VekDbPatch>()->SetDefaultPreset(Db().Presets().GetById(preset_id));
  ASSERT_EQ(other.As<VekDbPatch>()->id_preset_defaut, preset_id);

  // The panel holds the focus: Delete does nothing there, nor is it offered.
  Select(doomed);
  window_->GetSynthPanel()->RequestFocus();
  SetFocus(window_->GetHandle());
  desktop::Pump();
  EXPECT_FALSE(Enabled(ID_EDIT_DELETE));
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_DELETE));
  EXPECT_TRUE(interaction_.boxes.empty());
  EXPECT_TRUE(Tree().GetById(doomed->GetId()));

  // In the browser it asks first; No keeps everything.
  Select(doomed);
  EXPECT_TRUE(Enabled(ID_EDIT_DELETE));
  interaction_.Answer(KivAnswer::No);
  window_->DoCommand(ID_EDIT_DELETE);
  ASSERT_EQ(interaction_.Texts(), (std::vector<std::string>{
                                      "Do you want to delete \"Doomed\" and everything it contains?"}));
  EXPECT_TRUE(Tree().GetById(doomed->GetId()));

  // A failure half-way (the second preset's record refused) leaves the file byte for byte as it
  // was, and the tree shows it all again.
  Db().Exec(("CREATE TRIGGER refuse BEFORE DELETE ON Preset WHEN OLD.id_preset = " +
             std::to_string(first.As<VekDbTree>()->GetItem()) +
             " BEGIN SELECT RAISE(ABORT, 'disk full'); END;")
                .c_str());
  const std::string before = FileBytes(Db().GetPath());
  interaction_.boxes.clear();
  interaction_.Answer(KivAnswer::Yes);
  Select(doomed);
  window_->DoCommand(ID_EDIT_DELETE);
  ASSERT_EQ(interaction_.boxes.size(), 2u);
  EXPECT_NE(interaction_.boxes[1].text.find("disk full"), std::string::npos);
  EXPECT_TRUE(FileBytes(Db().GetPath()) == before);
  EXPECT_TRUE(Tree().GetById(kept->GetId()));
  EXPECT_EQ(Db().Patches().GetById(1).As<VekDbPatch>()->id_preset_defaut, preset_id);
  ASSERT_NE(Browser()->FindItem(doomed->GetId()), nullptr);
  EXPECT_EQ(Shown(Browser()->FindItem(doomed->GetId())),
            (std::vector<std::string>{"First Sound", "Inner"}));

  // Yes deletes the whole subtree with its records, and every instrument forgets the default.
  Db().Exec("DROP TRIGGER refuse;");
  interaction_.boxes.clear();
  interaction_.Answer(KivAnswer::Yes);
  Select(doomed);
  window_->DoCommand(ID_EDIT_DELETE);
  EXPECT_EQ(interaction_.boxes.size(), 1u);
  for (const KivDbRowPtr& row : {doomed, inner, kept, first}) {
    EXPECT_FALSE(Tree().GetById(row->GetId())) << row.As<VekDbTree>()->GetName();
  }
  EXPECT_FALSE(Db().Presets().GetById(preset_id));
  EXPECT_EQ(Db().Patches().GetById(1).As<VekDbPatch>()->id_preset_defaut, 0);
  EXPECT_EQ(Db().Patches().GetById(other->GetId()).As<VekDbPatch>()->id_preset_defaut, 0);
  EXPECT_EQ(Browser()->FindItem(doomed->GetId()), nullptr);
}

TEST_F(BrowserTest, CopyAndPasteGoThroughTheRealClipboard) {
  ASSERT_NE(Open(), nullptr);
  const KivDbRowPtr hammer = Node("Factory/Hammer 1");
  Select(hammer);
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_COPY));

  // What the clipboard holds, read back as another program would.
  std::string ids;
  std::string document;
  {
    KivConsumerDataObject* data = KivClipboard::Instance().GetConsumer();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->GetTextAll(0, kiv_clipboard_row_ids(), ids));
    EXPECT_TRUE(data->GetTextAll(0, kiv_clipboard_exchange_xml(), document));
    KivClipboard::Instance().ReleaseConsumer(data);
  }
  EXPECT_EQ(ids, vek_row_id_text(vek_library_identity(Db()), {hammer->GetId()}));
  EXPECT_NE(document.find("<lyrant-exchange-file"), std::string::npos);

  // Into a folder of the same window.
  const KivDbRowPtr bowed = NewFolder("Test Strings", Node("Factory"));
  Select(bowed);
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_PASTE));
  const KivDbRowPtr pasted = Node("Factory/Test Strings/Hammer 1");
  ASSERT_TRUE(pasted);
  EXPECT_NE(pasted.As<VekDbTree>()->GetItem(), hammer.As<VekDbTree>()->GetItem()) << "a copy";
  EXPECT_NE(Browser()->FindItem(pasted->GetId()), nullptr);

  // Ids of another library are never pasted as rows: its exchange document is.
  KivDataObject* foreign = KivClipboard::Instance().ReleaseProvider();
  ASSERT_NE(foreign, nullptr);
  foreign->SetText(0, kiv_clipboard_row_ids(), vek_row_id_text("another", {bowed->GetId()}));
  foreign->SetText(0, kiv_clipboard_exchange_xml(), document);
  ASSERT_TRUE(KivClipboard::Instance().SetProvider());
  Select(hammer);
  const int bowed_children = Tree().CountChildren(bowed->GetId());
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_PASTE));
  const KivDbRowPtr folder = Node("Imports/Copy of Items");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(Tree().GetChildByName(folder->GetId(), "Hammer 1"));
  EXPECT_EQ(Tree().CountChildren(bowed->GetId()), bowed_children);
  EXPECT_NE(Browser()->FindItem(folder->GetId()), nullptr) << "shown";

  // Two rows selected: nothing to paste into.
  Select(hammer);
  VekBrowserItem* second = Browser()->FindItem(Node("Factory/Hammer 2")->GetId());
  ASSERT_NE(second, nullptr);
  Browser()->GetTreeView()->SetItemSelected(second->GetHandle(), true);
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  KivClipboard::Instance().Shutdown();
}


// A process with another library copies a row; here it arrives as a copy made from its exchange
// document, never as the other library's row ids.
TEST_F(BrowserTest, RowsOfAnotherProcesssLibraryArriveAsCopies) {
  ASSERT_NE(Open(), nullptr);
  char command[] = LYRANT_CLIPBOARD_HELPER;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  // The helper has no window of this thread's to wait for: its exit is the event.
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) ==
         WAIT_OBJECT_0 + 1) {
    desktop::Pump(0);
  }
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ASSERT_EQ(code, 0u);

  std::string ids;
  {
    KivConsumerDataObject* data = KivClipboard::Instance().GetConsumer();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->GetTextAll(0, kiv_clipboard_row_ids(), ids));
    KivClipboard::Instance().ReleaseConsumer(data);
  }
  const VekRowIdText parsed = vek_parse_row_id_text(ids);
  EXPECT_NE(parsed.library_identity, vek_library_identity(Db()));
  ASSERT_EQ(parsed.ids.size(), 1u);
  EXPECT_TRUE(Browser()->RowsFromIdText(ids).empty());

  // With nothing selected the copies land in a new folder under the imports folder.
  Browser()->GetTreeView()->ClearSelection();
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_PASTE));
  const KivDbRowPtr folder = Node("Imports/Copy of Items");
  ASSERT_TRUE(folder);
  std::list<KivDbRowPtr> pasted;
  Tree().GetDescendants(folder->GetId(), pasted);
  std::vector<std::string> names;
  for (const KivDbRowPtr& row : pasted) names.push_back(row.As<VekDbTree>()->GetName());
  EXPECT_NE(std::find(names.begin(), names.end(), "Foreign Sound"), names.end());
  EXPECT_NE(Browser()->FindItem(folder->GetId()), nullptr);
  desktop::Pump();
  desktop::SaveScreenshot(window_->GetHandle(), "vek_browser_pasted_from_another_library");

  // Dragged in, the other library's rows are offered as a copy and arrive as Paste brings them.
  const int imports = Tree().CountChildren(Node("Imports")->GetId());
  KivConsumerDataObject* dragged = KivClipboard::Instance().GetConsumer();
  ASSERT_NE(dragged, nullptr);
  VekBrowserItem* factory = Browser()->FindItem(Node("Factory")->GetId());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->QueryDrop(dragged), kiv_drop_copy);
  EXPECT_EQ(factory->Drop(dragged), kiv_drop_copy);
  KivClipboard::Instance().ReleaseConsumer(dragged);
  EXPECT_EQ(Tree().CountChildren(Node("Imports")->GetId()), imports + 1);
  // Without its exchange document another library's drag is refused.
  KivDataObject* ids_only = KivClipboard::Instance().ReleaseProvider();
  ASSERT_NE(ids_only, nullptr);
  ids_only->SetText(0, kiv_clipboard_row_ids(), ids);
  factory = Browser()->FindItem(Node("Factory")->GetId());
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->QueryDrop(ids_only), 1);
  EXPECT_EQ(factory->Drop(ids_only), 1);
  EXPECT_EQ(Tree().CountChildren(Node("Imports")->GetId()), imports + 1);
  KivClipboard::Instance().Shutdown();
}

// Export writes the selected rows to the chosen file as one exchange document, which the
// library's reader and xmllint take; Import brings the file back as a new folder.
TEST_F(BrowserTest, ExportAndImportGoThroughTheBrowsersCommands) {
  ASSERT_NE(Open(), nullptr);
  const KivDbRowPtr folder = NewFolder("Export Me", Node("Factory"));
  NewPreset("First", folder);
  NewPreset("Caf\xC3\xA9 & <Bar>", NewFolder("Inner", folder));
  FileDialogs dialogs;
  dialogs.save_file = desktop::OutputPath("exported.lxf");
  DeleteFileA(dialogs.save_file.c_str());
  Select(folder);
  EXPECT_TRUE(Enabled(ID_FILE_EXPORT));
  EXPECT_TRUE(window_->DoCommand(ID_FILE_EXPORT));
  EXPECT_EQ(dialogs.proposed_name, "Export Me.lxf");
  const std::string written = FileBytes(dialogs.save_file);
  ASSERT_NE(written.find("<lyrant-exchange-file"), std::string::npos);
  EXPECT_NE(written.find("Caf\xC3\xA9 &amp; &lt;Bar&gt;"), std::string::npos);
  // xmllint checks the file after this test (ui_browser_export_xmllint): a Unix program started
  // from Wine reports no exit code.

  // Import through the command: the file's items come back under a new folder of Imports.
  dialogs.open_file = dialogs.save_file;
  EXPECT_TRUE(Enabled(ID_FILE_IMPORT));
  EXPECT_TRUE(window_->DoCommand(ID_FILE_IMPORT));
  const KivDbRowPtr imported = Node("Imports/exported");
  ASSERT_TRUE(imported);
  std::list<KivDbRowPtr> rows;
  Tree().GetDescendants(imported->GetId(), rows);
  std::vector<std::string> names;
  for (const KivDbRowPtr& row : rows) names.push_back(row.As<VekDbTree>()->GetName());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"Caf\xC3\xA9 & <Bar>", "Export Me", "First", "Inner"}));
  VekBrowserItem* shown = Browser()->FindItem(imported->GetId());
  ASSERT_NE(shown, nullptr) << "revealed";
  EXPECT_TRUE(shown->IsSelected());
}

// A write the library refuses half-way through a paste, a move or an import leaves the file byte
// for byte as it was, and the tree shows what the file holds.
TEST_F(BrowserTest, AFaultHalfWayLeavesTheFileAsItWasAndTheTreeShowingIt) {
  ASSERT_NE(Open(), nullptr);
  const KivDbRowPtr source = NewFolder("Source", Node("Factory"));
  const KivDbRowPtr target = NewFolder("Target", Node("Factory"));
  const KivDbRowPtr first = NewPreset("First", source);
  NewPreset("Refused", source);
  Select(first);
  Select(target);
  // The row named "Refused" can be neither stored anew nor moved.
  Db().Exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON Arbre WHEN NEW.nom = 'Refused' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  Db().Exec("CREATE TRIGGER refuse_move BEFORE UPDATE OF parent ON Arbre WHEN OLD.nom = "
            "'Refused' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
  const std::string exported = desktop::OutputPath("refused.lxf");
  {
    FileDialogs dialogs;
    dialogs.save_file = exported;
    Select(source);
    ASSERT_TRUE(window_->DoCommand(ID_FILE_EXPORT));
  }
  window_->DoCommand(ID_EDIT_COPY);
  const std::string before = FileBytes(Db().GetPath());

  // Paste of the folder into the target.
  Select(target);
  window_->DoCommand(ID_EDIT_PASTE);
  EXPECT_TRUE(FileBytes(Db().GetPath()) == before) << "paste";
  EXPECT_EQ(TreeDiffersFromLibrary(nullptr), "");
  EXPECT_EQ(Tree().CountChildren(target->GetId()), 0);

  // Move of both presets by a drag.
  Select(first);
  Browser()->GetTreeView()->SetItemSelected(
      Browser()->FindItem(Node("Factory/Source/Refused")->GetId())->GetHandle(), true);
  DragRow(Browser(), Browser()->FindItem(first->GetId()), window_.get(), Browser(),
          Browser()->FindItem(target->GetId()), false);
  EXPECT_TRUE(FileBytes(Db().GetPath()) == before) << "move";
  EXPECT_EQ(TreeDiffersFromLibrary(nullptr), "");
  EXPECT_EQ(first.As<VekDbTree>()->GetParentId(), source->GetId());

  // Import of the exported folder.
  std::vector<std::string> warnings = interaction_.Texts();
  {
    FileDialogs dialogs;
    dialogs.open_file = exported;
    window_->DoCommand(ID_FILE_IMPORT);
    for (const std::string& text : dialogs.Texts()) warnings.push_back(text);
  }
  EXPECT_TRUE(FileBytes(Db().GetPath()) == before) << "import";
  EXPECT_EQ(TreeDiffersFromLibrary(nullptr), "");
  EXPECT_FALSE(Node("Imports/refused"));
  EXPECT_EQ(warnings, (std::vector<std::string>{"Could not import or paste preset.",
                                                  "Could not move the items.\ndisk full",
                                                  "Could not import preset Refused."}));
}

TEST_F(BrowserTest, RowsDragWithTheRealMouseBetweenFoldersAndWindows) {
  ASSERT_NE(Open(), nullptr);
  const KivDbRowPtr source = NewFolder("Source", Node("Factory"));
  const KivDbRowPtr target = NewFolder("Target", Node("Factory"));
  const KivDbRowPtr moved = NewPreset("Moved", source);
  const KivDbRowPtr copied = NewPreset("Copied", source);
  const KivDbRowPtr travelled = NewPreset("Travelled", source);
  Select(moved);
  Select(target);

  // A move between two folders of one window.
  Select(moved);
  DragRow(Browser(), Browser()->FindItem(moved->GetId()), window_.get(), Browser(),
          Browser()->FindItem(target->GetId()), false);
  EXPECT_EQ(interaction_.drag_loops, 1);
  EXPECT_EQ(moved.As<VekDbTree>()->GetParentId(), target->GetId());
  ASSERT_NE(Browser()->FindItem(target->GetId()), nullptr);
  EXPECT_EQ(Shown(Browser()->FindItem(target->GetId())), std::vector<std::string>{"Moved"});
  EXPECT_EQ(Shown(Browser()->FindItem(source->GetId())),
            (std::vector<std::string>{"Copied", "Travelled"}));

  // With Ctrl held, a copy; it shows at once.
  Select(copied);
  DragRow(Browser(), Browser()->FindItem(copied->GetId()), window_.get(), Browser(),
          Browser()->FindItem(target->GetId()), true);
  EXPECT_EQ(copied.As<VekDbTree>()->GetParentId(), source->GetId()) << "the original stays";
  const KivDbRowPtr copy = Tree().GetChildByName(target->GetId(), "Copied");
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.As<VekDbTree>()->GetItem(), copied.As<VekDbTree>()->GetItem());
  EXPECT_NE(Browser()->FindItem(copy->GetId()), nullptr);

  // A move into a folder of a second window over the same library; both windows follow.
  TestWindow second(&vek_, false);
  second.instrument_row = Instrument();
  ASSERT_TRUE(second.Create(nullptr, "Second", VekWindow::DefaultEditorSize(), nullptr, nullptr,
                            KivBackground(KivBackground::kFace)));
  second.Show(true);
  ASSERT_TRUE(second.Initialize(&Db(), false));
  SetWindowPos(second.GetHandle(), nullptr, 0, 620, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SetWindowPos(window_->GetHandle(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  desktop::Pump();
  second.GetBrowser()->RevealRow(target);
  desktop::Activate(window_->GetHandle());
  Select(travelled);
  DragRow(Browser(), Browser()->FindItem(travelled->GetId()), &second, second.GetBrowser(),
          second.GetBrowser()->FindItem(target->GetId()), false);
  EXPECT_EQ(travelled.As<VekDbTree>()->GetParentId(), target->GetId());
  EXPECT_NE(second.GetBrowser()->FindItem(travelled->GetId()), nullptr);
  EXPECT_EQ(Shown(Browser()->FindItem(source->GetId())), std::vector<std::string>{"Copied"})
      << "the first window rebuilt the folder the row left";
  EXPECT_EQ(Shown(second.GetBrowser()->FindItem(target->GetId())),
            (std::vector<std::string>{"Copied", "Moved", "Travelled"}));
  desktop::SaveScreenshot(second.GetHandle(), "vek_browser_second_window");

  // Copy in one window and Paste in the other go through the real clipboard as rows of the one
  // library: a copy lands where the second window's selection is, and both windows show it.
  const KivDbRowPtr pasted_into = NewFolder("Pasted", Node("Factory"));
  Select(copied);
  EXPECT_TRUE(window_->DoCommand(ID_EDIT_COPY));
  second.GetBrowser()->RevealRow(pasted_into);
  desktop::Pump();
  ASSERT_NE(second.GetBrowser()->FindItem(pasted_into->GetId()), nullptr);
  EXPECT_TRUE(second.DoCommand(ID_EDIT_PASTE));
  const KivDbRowPtr pasted = Tree().GetChildByName(pasted_into->GetId(), "Copied");
  ASSERT_TRUE(pasted);
  EXPECT_NE(pasted.As<VekDbTree>()->GetItem(), copied.As<VekDbTree>()->GetItem()) << "a copy";
  EXPECT_NE(second.GetBrowser()->FindItem(pasted->GetId()), nullptr);
  Browser()->RevealRow(pasted);
  EXPECT_NE(Browser()->FindItem(pasted->GetId()), nullptr);
  KivClipboard::Instance().Shutdown();
  second.Destroy();
}

// The panel takes a drop of one preset of the instrument with the real mouse: it loads and is
// heard. A folder is refused, and so is everything while the document compares.
TEST_F(BrowserTest, AnInstrumentsPresetDroppedOnThePanelLoadsAndIsHeard) {
  ASSERT_NE(Open(), nullptr);
  const std::vector<KivDbRowPtr> presets = FactoryPresets(2);
  ASSERT_EQ(presets.size(), 2u);
  vek_.OpenPreset(presets[0], false, 1);
  desktop::Pump();
  const std::string first = vek_.Document()->GetPresetName();
  EXPECT_EQ(first, presets[0].As<VekDbTree>()->GetName());
  const std::vector<float> before = Note();
  auto* ui = dynamic_cast<PrepatchedDocumentUi*>(window_->GetCurrentDocumentUi());
  ASSERT_NE(ui, nullptr);
  DocumentPlayer* panel = ui->GetPlayer();
  ASSERT_NE(panel, nullptr);
  const KivPoint at = panel->GetWindowOffset();
  const POINT spot = {at.x + 200, at.y + 300};
  const HWND handle = window_->GetHandle();

  // A folder: refused, nothing loads.
  const KivDbRowPtr folder = NewFolder("Dragged folder", Node("Factory"));
  EXPECT_EQ(DragRowOnto(Select(folder), handle, spot), 0u);
  EXPECT_EQ(vek_.Document()->GetPresetName(), first);

  // The second preset: copied in, loaded and heard. (A press on the selected row would begin a
  // rename: another row is selected first.)
  Select(folder);
  EXPECT_EQ(DragRowOnto(Select(presets[1]), handle, spot),
            static_cast<unsigned long>(DROPEFFECT_COPY));
  desktop::Pump();
  EXPECT_EQ(vek_.Document()->GetPresetName(), presets[1].As<VekDbTree>()->GetName());
  const std::vector<float> dropped = Note();
  EXPECT_EQ(presets[1].As<VekDbTree>()->GetParentId(), presets[0].As<VekDbTree>()->GetParentId())
      << "the preset stays where it is in the library";
  // Heard: the note sounds as the second preset opened directly plays it, not as the first (two
  // notes of one preset differ a little: the effects run on between them).
  vek_.OpenPreset(presets[1], false, 1);
  desktop::Pump();
  const std::vector<float> direct = Note();
  const auto distance = [](const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
  };
  EXPECT_LT(distance(dropped, direct), 0.5 * distance(before, direct));

  // While comparing (a modified preset against the stored one): refused.
  vek_.Document()->SetPresetDirty(true);
  vek_.Document()->ToggleCompare();
  ASSERT_TRUE(vek_.Document()->IsComparing());
  EXPECT_EQ(DragRowOnto(Select(presets[0]), handle, spot), 0u);
  EXPECT_EQ(vek_.Document()->GetPresetName(), presets[1].As<VekDbTree>()->GetName());
  vek_.Document()->ToggleCompare();
  EXPECT_FALSE(vek_.Document()->IsComparing());
}

}  // namespace
