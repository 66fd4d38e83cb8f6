// The editor beside other instances on the one library file, under Wine: saving and renaming
// rows another instance deleted, a library another instance keeps busy, and a browser that
// catches up with what another instance changed. The other instance is a connection of this
// process or the helper program in a process of its own.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kiv/controls/kiv_splitter.h"
#include "library/vek_db_midi_link.h"
#include "tests/ui/library_instances_support.h"
#include "tests/ui/vek_browser_fixture.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/window/vek_synth_panel.h"

namespace {

class EditorBesideAnotherInstance : public BrowserTest,
                                    public ::testing::WithParamInterface<OtherInstance::Form> {
 protected:
  OtherInstance& Other() {
    if (!other_) other_ = std::make_unique<OtherInstance>(GetParam(), Db().GetPath());
    return *other_;
  }
  PrepatchedDocument* Document() {
    return static_cast<LyrantDocumentUi*>(window_->GetCurrentDocumentUi())->GetPrepatchedDocument();
  }
  // Answers the name dialogs with the name (none: cancels them).
  void NameWith(const std::string& name) {
    if (name.empty()) {
      interaction_.on_dialog = nullptr;
      return;
    }
    interaction_.on_dialog = [name](const KivModalDialogRequest& request) -> intptr_t {
      static_cast<VekTextEntryModel*>(request.model)->text = name;
      return IDOK;
    };
  }
  std::vector<std::string> TakeTexts() {
    std::vector<std::string> texts = interaction_.Texts();
    interaction_.boxes.clear();
    return texts;
  }

  std::unique_ptr<OtherInstance> other_;
};

// Save over a preset (or MIDI link map) another instance deleted says so and names the way out;
// the document keeps its sound, forgets the row, and its next Save asks for a new name.
TEST_P(EditorBesideAnotherInstance, SavingOverARowAnotherInstanceDeletedSaysSoAndLeadsToSaveAs) {
  ASSERT_NE(Open(), nullptr);
  PrepatchedDocument* document = Document();
  struct Case {
    const char* name;
    int save_as;
    int save;
    std::function<void()> edit;
    std::function<KivDbRowPtr()> row;
    std::function<KivDbRowPtr()> node;
    std::function<bool()> dirty;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"Mine", ID_FILE_SAVE_PRESET_AS, ID_FILE_SAVE_PRESET,
       [&] { document->SetPresetDirty(true); }, [&] { return document->GetPresetRow(); },
       [&] { return document->GetPresetTreeRow(); }, [&] { return document->IsPresetDirty(); },
       "The preset \"Mine\" is no longer in the library: another instance of the application "
       "deleted it.\n\nUse Save Preset As to store it under a new name."},
      {"Pedals", ID_FILE_SAVE_MIDI_LINKS_AS, ID_FILE_SAVE_MIDI_LINKS,
       [&] { document->SetMidiLinksDirty(true); }, [&] { return document->GetMidiLinksRow(); },
       [&] { return document->GetMidiLinksTreeRow(); },
       [&] { return document->IsMidiLinksDirty(); },
       "The MIDI link map \"Pedals\" is no longer in the library: another instance of the "
       "application deleted it.\n\nUse Save MIDI Links As to store it under a new name."},
  };
  for (const Case& save : cases) {
    SCOPED_TRACE(save.name);
    save.edit();
    NameWith(save.name);
    ASSERT_TRUE(window_->DoCommand(save.save_as));
    ASSERT_TRUE(save.row());
    const KivDbRowPtr node = save.node();
    ASSERT_TRUE(node);
    ASSERT_EQ(Other().Run({"delete-node", std::to_string(node->GetId())}), 0);

    save.edit();
    TakeTexts();
    EXPECT_TRUE(window_->DoCommand(save.save));
    EXPECT_EQ(TakeTexts(), std::vector<std::string>{save.told});
    EXPECT_FALSE(save.row()) << "the document forgot the row";
    EXPECT_TRUE(save.dirty()) << "the sound is not stored anywhere";
    EXPECT_FALSE(Tree().GetById(node->GetId()));

    NameWith("");
    const int dialogs = interaction_.dialogs;
    EXPECT_TRUE(window_->DoCommand(save.save));
    EXPECT_EQ(interaction_.dialogs, dialogs + 1) << "Save asks for a new name now";
  }
}

// A rename in the browser of a row another instance deleted says so, and the row leaves the tree.
TEST_P(EditorBesideAnotherInstance, RenamingARowAnotherInstanceDeletedSaysSo) {
  ASSERT_NE(Open(), nullptr);
  const KivDbRowPtr preset = NewPreset("Old Name", NewFolder("Shared", Node("Factory")));
  VekBrowserItem* item = Select(preset);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(Other().Run({"delete-node", std::to_string(preset->GetId())}), 0);
  TakeTexts();
  item->Rename("New Name");
  EXPECT_EQ(TakeTexts(), std::vector<std::string>{"\"Old Name\" is no longer in the library: "
                                                  "another instance of the application deleted "
                                                  "it."});
  EXPECT_EQ(Browser()->FindItem(preset->GetId()), nullptr);
  EXPECT_FALSE(Node("Factory/Shared/New Name"));
}

// A save that fails while another instance keeps the library busy is reported in the editor,
// which goes on: the command came through the window's message as a menu's does, the edits stay
// unsaved, and the same save works once the library is free.
TEST_P(EditorBesideAnotherInstance, ASaveThatFailsIsReportedAndTheEditorGoesOn) {
  ASSERT_NE(Open(), nullptr);
  PrepatchedDocument* document = Document();
  Db().SetBusyTimeout(200);
  document->SetPresetDirty(true);
  NameWith("Busy Day");
  Other().Hold("hold-write", 1500);
  TakeTexts();
  SendMessageA(window_->GetHandle(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_PRESET_AS, 0), 0);
  std::vector<std::string> texts = TakeTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("The preset \"Busy Day\" could not be saved.\n\nThe library is busy", 0),
            0u)
      << texts[0];
  EXPECT_TRUE(document->IsPresetDirty());
  EXPECT_FALSE(Node("Factory/Busy Day"));

  // Save All Programs, too.
  interaction_.Answer(KivAnswer::Yes);
  SendMessageA(window_->GetHandle(), WM_COMMAND, MAKEWPARAM(ID_PROGRAMS_SAVE_ALL, 0), 0);
  texts = TakeTexts();
  ASSERT_EQ(texts.size(), 2u);  // the question, then the failure
  EXPECT_EQ(texts[1].rfind("The programs could not be saved.\n\nThe library is busy", 0), 0u)
      << texts[1];
  EXPECT_EQ(Other().EndHold(), 0);

  ASSERT_TRUE(IsWindow(window_->GetHandle()));
  SendMessageA(window_->GetHandle(), WM_COMMAND, MAKEWPARAM(ID_FILE_SAVE_PRESET_AS, 0), 0);
  EXPECT_EQ(TakeTexts(), std::vector<std::string>());
  EXPECT_FALSE(document->IsPresetDirty());
  EXPECT_EQ(document->GetPresetName(), "Busy Day");
}

// The browser shows rows another instance deleted or renamed until it becomes visible, gains the
// focus or is used: then it reads again what changed, keeping what was selected.
TEST_P(EditorBesideAnotherInstance, TheBrowserCatchesUpWhenShownFocusedOrUsed) {
  ASSERT_NE(OpenWindow(true, false, false, Instrument()), nullptr);  // with the splitter
  const KivDbRowPtr shared = NewFolder("Shared", Node("Factory"));
  std::vector<KivDbRowPtr> gone;
  for (int i = 0; i < 3; ++i) gone.push_back(NewPreset("Gone " + std::to_string(i), shared));
  const KivDbRowPtr kept = NewPreset("Kept", shared);
  ASSERT_NE(Select(kept), nullptr);
  VekBrowserItem* shared_item = Browser()->FindItem(shared->GetId());
  ASSERT_NE(shared_item, nullptr);
  HWND tree = Browser()->GetTreeView()->GetNativeWindow();

  struct Trigger {
    const char* name;
    std::function<void()> before;  // before the other instance changes the library
    std::function<void()> act;
  };
  const std::vector<Trigger> triggers = {
      {"the focus",
       [&] {
         window_->GetSynthPanel()->RequestFocus();
         SetFocus(window_->GetHandle());
       },
       [&] { SetFocus(tree); }},
      {"a command", [] {}, [&] { window_->DoCommand(ID_EDIT_COPY); }},
      {"showing it", [&] { window_->GetSplitter()->SetPosition(0, true); },
       [&] { window_->ShowBrowser(); }},
  };
  std::vector<std::string> shown{"Gone 0", "Gone 1", "Gone 2", "Kept"};
  for (size_t i = 0; i < triggers.size(); ++i) {
    SCOPED_TRACE(triggers[i].name);
    triggers[i].before();
    desktop::Pump();
    const std::string renamed = "Kept " + std::to_string(i);
    ASSERT_EQ(Other().Run({"delete-node", std::to_string(gone[i]->GetId())}), 0);
    ASSERT_EQ(Other().Run({"rename-node", std::to_string(kept->GetId()), renamed}), 0);
    desktop::Pump(150);
    shared_item = Browser()->FindItem(shared->GetId());
    ASSERT_NE(shared_item, nullptr);
    EXPECT_EQ(Shown(shared_item), shown) << "nothing is read on its own";

    triggers[i].act();
    shown.erase(shown.begin());
    shown.back() = renamed;
    EXPECT_TRUE(desktop::PumpUntil([&] {
      VekBrowserItem* now = Browser()->FindItem(shared->GetId());
      return now && Shown(now) == shown;
    })) << "shown: " << ::testing::PrintToString(Shown(Browser()->FindItem(shared->GetId())));
    VekBrowserItem* selected = Browser()->FindItem(kept->GetId());
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->IsSelected()) << "the selection stays";
  }
  desktop::SaveScreenshot(window_->GetHandle(), "library_browser_caught_up");
}

INSTANTIATE_TEST_SUITE_P(, EditorBesideAnotherInstance, OtherInstance::Forms(),
                         OtherInstance::FormName);

}  // namespace
