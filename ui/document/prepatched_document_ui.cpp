/*
 * Ties a document to its window and library: it makes the player, carries out commands, saves
 * presets and MIDI link maps as library rows, and reacts to messages from the document and four
 * library tables. Init must succeed before commands arrive, since they use the document pointer it
 * sets. A save goes from the document's text to a row, and only a stored row is adopted back into
 * the document, so a failed write leaves the edits unsaved. The player is owned here; StorePlayer
 * puts its state in the document before destroying it, and RestorePlayer brings it back.
 */
#include "ui/document/prepatched_document_ui.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "kiv/controls/kiv_toolbar.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_clock.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "modular/synth.h"
#include "ui/browser/vek_browser.h"
#include "ui/commands/vek_command_id.h"
#include "ui/commands/vek_reentry_guard.h"
#include "ui/dialogs/vek_midi_links.h"
#include "ui/dialogs/vek_preferences_dialog.h"
#include "ui/dialogs/vek_text_entry_dialog.h"
#include "ui/document/document_player.h"
#include "ui/window/vek_deferred_commands.h"
#include "ui/window/vek_synth_panel.h"
#include "ui/window/vek_window.h"
#include "vek/vek.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "vek/vek_library_text.h"
#include "vek/preferences_data.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_registry.h"

namespace {

// The library tree row whose in-memory lock the document UI sets.
constexpr int kLockedTreeRow = 8;

}  // namespace

// Both steps do nothing when there is nothing to undo, so this also cleans up after an Init that
// stopped halfway or never ran.
PrepatchedDocumentUi::~PrepatchedDocumentUi() {
  DestroyPlayer();
  DetachTables();
}

// A false answer can leave the tables attached and a player made; the destructor takes care of
// both. The database may be null: the UI then works without table messages and without the locked
// row.
bool PrepatchedDocumentUi::Init(Vek* vek, VekDb* database, VekWindow* window,
                                SynthDocument* document, VekParameterSetUI* parameter_set_ui) {
  SynthDocumentUi::Init(vek, database, window, document, parameter_set_ui);
  SetParent(window);
  // It hears the document and the library on the window's thread.
  SetHome(window->GetOrderLock());
  prepatched_ = dynamic_cast<PrepatchedDocument*>(document);
  if (!prepatched_) return false;
  if (database) {
    database->Patches().KivSubject::Attach(this);
    database->Presets().KivSubject::Attach(this);
    database->MidiLinks().KivSubject::Attach(this);
    database->Tree().KivSubject::Attach(this);
    // Records that the tables were really attached, so that DetachTables does not touch a database
    // that was never there.
    observing_tables_ = true;
  }
  player_ = CreatePlayer();
  if (!player_) return false;
  DocumentPlayerContext context;
  context.synth = document->GetSynth();
  context.vek = vek;
  context.parent = window->GetSynthPanel();
  context.command_parent = this;
  context.parameter_set = document->GetParameterSet();
  context.toolbar = window->GetToolbar();
  context.document = prepatched_;
  context.parameter_set_ui = parameter_set_ui;
  if (!player_->Create(context)) return false;
  // The player starts hidden and appears only when Show(true) is called.
  player_->Show(false);
  document->Attach(this);
  prepatched_->PostPresetModify(false);
  prepatched_->PostMidiLinksModify();
  if (database) {
    if (KivDbRowPtr locked = database->Tree().GetById(kLockedTreeRow)) {
      locked.As<VekDbTree>()->SetLocked(true);
    }
  }
  return true;
}

// Clearing the pointer makes a second call harmless. That matters because StorePlayer,
// ReleaseParameterSetUi and the destructor all come here, often one after another for the same
// player.
void PrepatchedDocumentUi::DestroyPlayer() {
  if (!player_) return;
  player_->Destroy();
  delete player_;
  player_ = nullptr;
}

// Reaches the tables through the database, which therefore has to outlive this UI or at least this
// call. The flag makes later calls return at once.
void PrepatchedDocumentUi::DetachTables() {
  if (!observing_tables_) return;
  observing_tables_ = false;
  VekDb* database = GetDatabase();
  database->Patches().KivSubject::Detach(this);
  database->Presets().KivSubject::Detach(this);
  database->MidiLinks().KivSubject::Detach(this);
  database->Tree().KivSubject::Detach(this);
}

// The player was handed the parameter set UI in its context, so it has to go before the base class
// releases that object.
void PrepatchedDocumentUi::ReleaseParameterSetUi() {
  DestroyPlayer();
  SynthDocumentUi::ReleaseParameterSetUi();
}

void PrepatchedDocumentUi::Show(bool show) {
  if (!player_) return;
  player_->Show(show);
  if (show) player_->RequestFocus();
  player_->Invalidate(nullptr, false);
}

// True means the caller may go on and replace or close the preset. Nothing is asked when the user
// turned the warning off, the preset is unmodified or the document is comparing.
bool PrepatchedDocumentUi::ConfirmDiscardEdits(bool may_cancel) {
  bool ask = true;
  VekRegistry::GetLoadDirty(ask);
  if (!ask || !prepatched_ || !prepatched_->IsPresetDirty() || prepatched_->IsComparing()) {
    return true;
  }
  const std::string text = "The preset \"" + prepatched_->GetPresetName() +
                           "\" has been modified.\n\nDo you want to save it first?";
  // When the caller cannot be stopped there is no cancel choice, and the answer is true even if
  // the save fails or its name dialog is cancelled.
  if (!may_cancel) {
    if (kiv_question_text(GetWindow()->GetHandle(), text.c_str())) SavePreset();
    return true;
  }
  // 1 is yes, 0 is no and anything else is cancel. After yes the save itself decides: a failed or
  // abandoned save answers false, so the edits are not thrown away.
  switch (kiv_question_cancel_text(GetWindow()->GetHandle(), text.c_str())) {
    case 1:
      return SavePreset();
    case 0:
      return true;
    default:
      return false;
  }
}

// Never stops the caller: unsaved MIDI link edits are dropped without a question.
bool PrepatchedDocumentUi::ConfirmDiscardMidiLinkEdits() { return true; }

// Announces the synth's parameters first and restores the saved histories and view last, over
// whatever the announcement caused. With no player or no synth nothing is restored, and the answer
// is still true.
bool PrepatchedDocumentUi::RestorePlayer() {
  if (player_ && GetDocument()->GetSynth()) {
    GetDocument()->GetSynth()->NotifyAllParameters();
    player_->RestoreState(prepatched_->GetSavedPlayerState());
  }
  return true;
}

// The state has to be taken before the player is destroyed. It lives in the document, so a player
// made later can get it back.
bool PrepatchedDocumentUi::StorePlayer() {
  if (player_) {
    player_->StoreState(prepatched_->GetSavedPlayerState());
    DestroyPlayer();
  }
  return true;
}

bool PrepatchedDocumentUi::QueryCommand(int command_id, std::string& label, bool& checkable,
                                        bool& checked) {
  // The player sits below this UI in the command chain, so a query handed down to it can climb
  // back up here. The nested call answers false, which ends the loop.
  VekReentryGuard guard(query_guard_);
  if (guard.Nested()) return false;
  const bool comparing = prepatched_->IsComparing();
  switch (command_id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
      return player_ && player_->QueryCommand(command_id, label, checkable, checked);
    case ID_FILE_SAVE_PRESET:
      return !comparing && prepatched_->IsPresetDirty();
    case ID_FILE_SAVE_MIDI_LINKS:
      return !comparing && prepatched_->IsMidiLinksDirty();
    case ID_FILE_SAVE_PRESET_AS:
    case ID_FILE_SAVE_MIDI_LINKS_AS:
      return !comparing;
    case ID_PROGRAMS_LOCATE_IN_BROWSER:
      return static_cast<bool>(prepatched_->GetPresetTreeRow()) &&
             GetWindow()->IsBrowserVisible();
    case ID_PROGRAMS_RENAME_CURRENT:
    case ID_PROGRAMS_SWITCH_TO:
      return GetVek()->GetMidiBank() != nullptr;
    case ID_MIDI_EDIT_LINKS:
      return GetDocument()->GetSynth() != nullptr;
    case ID_EDIT_PREFERENCES:
      return true;
    default:
      return SynthDocumentUi::QueryCommand(command_id, label, checkable, checked);
  }
}

bool PrepatchedDocumentUi::DoCommand(int command_id) {
  // Has its own guard, apart from the one for queries, so menu states can still be asked for while
  // a command runs. A second command that arrives while a command's dialog is open is refused.
  VekReentryGuard guard(command_guard_);
  if (guard.Nested()) return false;
  switch (command_id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
      return player_ && player_->DoCommand(command_id);
    case ID_FILE_SAVE_PRESET:
      SavePreset();
      // True says that the command was handled, not that the save succeeded; SavePreset has
      // already told the user about a failed write.
      return true;
    case ID_FILE_SAVE_PRESET_AS:
      SavePresetAs();
      return true;
    case ID_FILE_SAVE_MIDI_LINKS:
      SaveMidiLinks();
      return true;
    case ID_FILE_SAVE_MIDI_LINKS_AS:
      SaveMidiLinksAs();
      return true;
    case ID_PROGRAMS_LOCATE_IN_BROWSER:
      if (KivDbRowPtr node = prepatched_->GetPresetTreeRow()) {
        GetWindow()->Invalidate(nullptr, false);
        VekRevealTreeRow reveal(node->GetId());
        ExecuteCommand(&reveal);
      }
      return true;
    case ID_PROGRAMS_RENAME_CURRENT:
      if (GetVek()->GetMidiBank()) RenameCurrentProgram();
      return true;
    case ID_PROGRAMS_SWITCH_TO:
      if (GetVek()->GetMidiBank()) SwitchToProgram();
      return true;
    case ID_MIDI_EDIT_LINKS:
      if (GetDocument()->GetSynth()) {
        VekMidiLinks(GetWindow()->GetHandle(), GetDocument(), GetVek()->GetMidiContext()).Run();
      }
      return true;
    case ID_EDIT_PREFERENCES:
      EditPreferences();
      return true;
    default:
      // Exit closes the window by posting: this UI outlives the call.
      return SynthDocumentUi::DoCommand(command_id);
  }
}

// Compares the stored range before and after instead of looking at the dialog's result, so
// cancelling or leaving the range alone costs no rebuild: 2 then 2 keeps the synth, 2 then 12
// rebuilds it.
void PrepatchedDocumentUi::EditPreferences() {
  int range_before = 0;
  VekRegistry::GetPitchBendRange(range_before);
  PreferencesData snapshot(GetWindow(), GetDocument());
  VekPreferencesDialog(GetWindow()->GetHandle(), &snapshot).DoModal();
  int range_after = 0;
  VekRegistry::GetPitchBendRange(range_after);
  // The synth reads the range when it is made.
  if (range_after != range_before) prepatched_->RebuildSynthKeepingEdits();
}

// Needs a MIDI bank, which DoCommand checks before calling.
void PrepatchedDocumentUi::RenameCurrentProgram() {
  VekTextEntryModel model;
  model.title = "Rename Current Program";
  model.prompt = "Enter new program name:";
  const int program = GetVek()->GetMidiBank()->GetCurrentIndex();
  // The bank's current index counts from 0 but its names are asked for from 1: index 0 reads the
  // name of program 1.
  model.text = GetVek()->GetMidiBank()->GetProgramName(program + 1);
  const std::string before = model.text;
  if (!VekTextEntryDialog::Run(GetWindow()->GetHandle(), model)) return;
  if (model.text.empty() || model.text == before) return;
  // The host may have switched programs while the dialog was open: the name was for the other.
  if (!GetVek()->GetMidiBank() || GetVek()->GetMidiBank()->GetCurrentIndex() != program) return;
  prepatched_->RenamePreset(model.text, true);
  VekRefreshHostDisplay refresh;
  ExecuteCommand(&refresh);
}

// Works in the user's numbering from 1 to 128, so index 4 is proposed as "5". SelectProgram is
// given the number as typed, with nothing subtracted. Needs a MIDI bank, like
// RenameCurrentProgram.
void PrepatchedDocumentUi::SwitchToProgram() {
  VekTextEntryModel model;
  model.title = "Switch To Program";
  model.prompt = "Enter a program number (1 to 128):";
  model.text = std::to_string(GetVek()->GetMidiBank()->GetCurrentIndex() + 1);
  const std::string before = model.text;
  if (!VekTextEntryDialog::Run(GetWindow()->GetHandle(), model)) return;
  if (model.text.empty() || model.text == before) return;
  // Counting the words refuses "12 5", of which strtol would read just the 12. Text that does not
  // begin with a number gives 0 and fails the range check.
  std::istringstream tokens(model.text);
  std::string token;
  int count = 0;
  while (tokens >> token) ++count;
  const long number = std::strtol(model.text.c_str(), nullptr, 10);
  if (count != 1 || number < 1 || number > 128) {
    kiv_warning_text(GetWindow()->GetHandle(), __FILE__, __LINE__,
                     "The program number you entered does not exist.");
    return;
  }
  GetVek()->SelectProgram(static_cast<int>(number));
}

// --- Saving ------------------------------------------------------------------------------------

int PrepatchedDocumentUi::ParentOf(const KivDbRowPtr& node) const {
  // An item that still has its row is stored in the same folder as that row.
  if (node && !node->IsDeleted()) return node.As<VekDbTree>()->GetParentId();
  // A document without a row of its own stores beside its instrument.
  const KivDbRowPtr instrument = prepatched_->GetInstrumentTreeRow();
  // The instrument's own row id is used as the parent; 0 stands for no instrument row.
  return instrument ? instrument->GetId() : 0;
}

// An empty string is the one answer for every way of getting no name: cancelled, blank or already
// taken. The user has been warned in the last two cases, so callers just stop.
std::string PrepatchedDocumentUi::AskNewName(const char* title, const std::string& proposal,
                                             int parent_id) {
  VekTextEntryModel model;
  model.title = title;
  model.prompt = "Enter a name:";
  model.text = proposal;
  if (!VekTextEntryDialog::Run(GetWindow()->GetHandle(), model)) return std::string();
  if (model.text.find_first_not_of(" \t") == std::string::npos) {
    kiv_warning_text(GetWindow()->GetHandle(), __FILE__, __LINE__, "Please enter a name.");
    return std::string();
  }
  // The name is converted first because the tree holds library text. This check only catches the
  // usual case early: another instance can still take the name before the row is created, and
  // StoreNewItem then reports the refusal.
  if (GetDatabase()->Tree().GetChildByName(parent_id, vek_to_library(model.text))) {
    kiv_warning(GetWindow()->GetHandle(), __FILE__, __LINE__,
                "An item named \"%s\" already exists here. Please choose another name.",
                model.text.c_str());
    return std::string();
  }
  return model.text;
}

namespace {

// The engine's code of a row refused for its unique name (another instance stored that name
// since it was looked for).
constexpr int kConstraintViolation = 19;

}  // namespace

// The same "row gone" exception means two things. When overwriting, the item's own row was
// deleted; when creating, it is the folder that is missing. over_own_row tells them apart.
void PrepatchedDocumentUi::ReportSaveFailure(const SavedKind& kind, const std::string& name,
                                             bool over_own_row, const std::exception& failure) {
  const std::string item = std::string("The ") + kind.noun + " \"" + name + "\"";
  std::string text;
  // Null for an exception that did not come from the library, which then falls through to the
  // general message with the exception's own text.
  const auto* library = dynamic_cast<const KivDbException*>(&failure);
  if (dynamic_cast<const KivDbRowGone*>(&failure) && over_own_row) {
    text = item + " is no longer in the library: another instance of the application deleted "
                  "it.\n\nUse " + kind.save_as + " to store it under a new name.";
  } else if (dynamic_cast<const KivDbRowGone*>(&failure)) {
    text = item + " could not be saved: the folder it goes in is no longer in the library "
                  "(another instance of the application deleted it).";
  } else if (library && library->GetCode() == kConstraintViolation) {
    text = "An item named \"" + name + "\" already exists here. Please choose another name.";
  } else {
    text = item + " could not be saved.\n\n" + failure.what();
  }
  kiv_warning_text(GetWindow()->GetHandle(), __FILE__, __LINE__, text.c_str());
}

// The noun and the command name go into the failure messages; the node kind picks the table that
// StoreNewItem writes to.
const PrepatchedDocumentUi::SavedKind PrepatchedDocumentUi::kPresetKind{
    "preset", "Save Preset As", VekDbTree::ePreset};
const PrepatchedDocumentUi::SavedKind PrepatchedDocumentUi::kMidiLinksKind{
    "MIDI link map", "Save MIDI Links As", VekDbTree::eMidiLink};

// False means that nothing was saved, and ConfirmDiscardEdits relies on this to keep the edits. A
// preset that may not be overwritten is saved under a new name instead.
bool PrepatchedDocumentUi::SavePreset() {
  if (prepatched_->IsComparing()) return false;
  if (!prepatched_->CanOverwritePreset()) return SavePresetAs();
  std::string text;
  if (!prepatched_->SavePresetText(text, false)) return false;
  KivDbRowPtr row = prepatched_->GetPresetRow();
  try {
    // One statement: another instance that deleted the row meanwhile makes it fail whole.
    row.As<VekDbPreset>()->SetSource(vek_to_library(text));
  } catch (const std::exception& failure) {
    // The edits stay, unsaved (a row another instance deleted is forgotten by now, its name
    // kept).
    ReportSaveFailure(kPresetKind, prepatched_->GetPresetName(), true, failure);
    return false;
  }
  // Reached only once the row is stored: the pass with true is kept apart from the first so that a
  // failed write returns before it.
  prepatched_->SavePresetText(text, true);
  prepatched_->AdoptSavedPreset(row, prepatched_->GetPresetTreeRow(), text);
  return true;
}

// Asks for the name before producing any text, so cancelling leaves the document as it was.
// Without a library there is nowhere to store and the answer is false.
bool PrepatchedDocumentUi::SavePresetAs() {
  if (prepatched_->IsComparing() || !GetDatabase()) return false;
  const int parent = ParentOf(prepatched_->GetPresetTreeRow());
  const std::string name = AskNewName("Save Preset As", prepatched_->GetPresetName(), parent);
  if (name.empty()) return false;
  std::string text;
  if (!prepatched_->SavePresetText(text, false)) return false;
  KivDbRowPtr node;
  const KivDbRowPtr row = StoreNewItem(kPresetKind, parent, name, text, node);
  if (!row) return false;
  prepatched_->SavePresetText(text, true);
  prepatched_->AdoptSavedPreset(row, node, text);
  return true;
}

// Follows SavePreset, but the link text is written in a single pass and gives no failure to test
// for.
bool PrepatchedDocumentUi::SaveMidiLinks() {
  if (prepatched_->IsComparing()) return false;
  if (!prepatched_->CanOverwriteMidiLinks()) return SaveMidiLinksAs();
  std::string text;
  prepatched_->WriteMidiLinksText(text, false);
  KivDbRowPtr row = prepatched_->GetMidiLinksRow();
  try {
    row.As<VekDbMidiLink>()->SetSource(vek_to_library(text));
  } catch (const std::exception& failure) {
    ReportSaveFailure(kMidiLinksKind, prepatched_->GetMidiLinksName(), true, failure);
    return false;
  }
  prepatched_->AdoptSavedMidiLinks(row, prepatched_->GetMidiLinksTreeRow(), text);
  return true;
}

// The same order as SavePresetAs: name, text, row, and only then adoption by the document.
bool PrepatchedDocumentUi::SaveMidiLinksAs() {
  if (prepatched_->IsComparing() || !GetDatabase()) return false;
  const int parent = ParentOf(prepatched_->GetMidiLinksTreeRow());
  const std::string name =
      AskNewName("Save MIDI Links As", prepatched_->GetMidiLinksName(), parent);
  if (name.empty()) return false;
  std::string text;
  prepatched_->WriteMidiLinksText(text, false);
  KivDbRowPtr node;
  const KivDbRowPtr row = StoreNewItem(kMidiLinksKind, parent, name, text, node);
  if (!row) return false;
  prepatched_->AdoptSavedMidiLinks(row, node, text);
  return true;
}

// Returns the new row and puts its tree node into node. On an exception the failure is reported
// here and the row is null, so callers test the row and show no message of their own.
KivDbRowPtr PrepatchedDocumentUi::StoreNewItem(const SavedKind& kind, int parent,
                                               const std::string& name, const std::string& text,
                                               KivDbRowPtr& node) {
  const std::tm now = kiv_local_time();
  const KivDbRowPtr instrument = prepatched_->GetInstrumentRow();
  const int patch_id = instrument ? instrument->GetId() : 1;
  VekDb& db = *GetDatabase();
  try {
    const KivDbRowPtr row =
        kind.node_kind == VekDbTree::ePreset
            ? db.Presets().Create(parent, vek_to_library(name), "", "", "", vek_to_library(text),
                                  now, now, patch_id)
            : db.MidiLinks().Create(parent, vek_to_library(name), "", "", "",
                                    vek_to_library(text), now, now, patch_id);
    // The kind is needed beside the id: presets and link maps are kept in separate tables, where
    // the same id could occur in both.
    if (row) node = db.Tree().GetByTypeAndItem(kind.node_kind, row->GetId());
    return row;
  } catch (const std::exception& failure) {
    ReportSaveFailure(kind, name, false, failure);
    return KivDbRowPtr();
  }
}

// --- Library and document messages --------------------------------------------------------------

void PrepatchedDocumentUi::OnMessage(const KivMsg& message) {
  // Messages are told apart by type. The tables report changes to any row, so each library branch
  // compares ids and ignores rows that are not this document's.
  if (auto* rename = dynamic_cast<const VekDbRenameMsg*>(&message)) {
    const KivDbRowPtr preset = prepatched_->GetPresetTreeRow();
    const KivDbRowPtr links = prepatched_->GetMidiLinksTreeRow();
    if (preset && rename->node_id == preset->GetId() && prepatched_->CanOverwritePreset()) {
      prepatched_->RenamePreset(vek_from_library(rename->new_name), false);
      VekRefreshHostDisplay refresh;
      ExecuteCommand(&refresh);
    } else if (links && rename->node_id == links->GetId() &&
               prepatched_->CanOverwriteMidiLinks()) {
      // For a link map the rename is just announced; unlike the preset branch, no new name is
      // handed to the document here.
      prepatched_->PostMidiLinksModify();
    }
  } else if (auto* compare = dynamic_cast<const VekEditCompareMsg*>(&message)) {
    // The value is true while comparing, when the controls must be disabled, hence the negation.
    if (player_) player_->EnableControls(!compare->GetValue());
  } else if (auto* preset = dynamic_cast<const TKivRowDeleteMsg<VekDbPreset>*>(&message)) {
    const KivDbRowPtr own = prepatched_->GetPresetRow();
    if (own && preset->GetRow() && preset->GetRow()->GetId() == own->GetId() &&
        prepatched_->CanOverwritePreset()) {
      // The document lets go of the deleted row but keeps its loaded text. This call also ends a
      // successful save, so the dirty mark is set after it.
      prepatched_->AdoptSavedPreset(KivDbRowPtr(), KivDbRowPtr(),
                                    prepatched_->GetLoadedPresetText());
      prepatched_->SetPresetDirty(true);
    }
  } else if (auto* links = dynamic_cast<const TKivRowDeleteMsg<VekDbMidiLink>*>(&message)) {
    const KivDbRowPtr own = prepatched_->GetMidiLinksRow();
    if (own && links->GetRow() && links->GetRow()->GetId() == own->GetId() &&
        prepatched_->CanOverwriteMidiLinks()) {
      // Same steps and order as for a deleted preset.
      prepatched_->AdoptSavedMidiLinks(KivDbRowPtr(), KivDbRowPtr(),
                                       prepatched_->GetLoadedMidiLinksText());
      prepatched_->SetMidiLinksDirty(true);
    }
  } else if (auto* modify = dynamic_cast<const PrepatchedPresetModifyMsg*>(&message)) {
    // Only a new preset empties the undo history; other changes to the current one keep it.
    if (modify->IsNewPreset() && player_) player_->ClearCurrentUndo();
  } else if (dynamic_cast<const VekSynthReplacedMsg*>(&message)) {
    // Read from the document now: a message heard later may name a synth already replaced.
    if (player_) player_->SetSynth(GetDocument()->GetSynth());
  } else if (auto* replaced = dynamic_cast<const VekProgramsReplacedMsg*>(&message)) {
    // The histories belong to programs that no longer exist, so they are emptied for the whole new
    // set.
    if (player_) player_->ClearUndo(replaced->GetPrograms());
  }
}
