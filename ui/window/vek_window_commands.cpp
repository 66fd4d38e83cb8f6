// The window's part of the command chain: the routing of library commands to the browser and
// document commands to the current document UI whatever holds the focus, the commands the
// window answers itself, the keys of the standalone form and the deferred commands its children
// post up the chain.

#include <sstream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_key_code.h"
#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_registry.h"
#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "modular/modular.h"
#include "modular/parameter.h"
#include "modular/synth.h"
#include "ui/browser/vek_browser.h"
#include "ui/commands/vek_command_id.h"
#include "ui/commands/vek_reentry_guard.h"
#include "ui/dialogs/vek_about_dialog.h"
#include "ui/dialogs/midi_controller_names.h"
#include "ui/dialogs/vek_midi_links.h"
#include "ui/dialogs/vek_port_choice.h"
#include "ui/document/synth_document_ui.h"
#include "ui/window/vek_deferred_commands.h"
#include "ui/window/vek_window.h"
#include "vek/prepatched_registry.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_registry.h"

namespace {

// Decides which ids QueryCommand and DoCommand hand to the current document UI. Both use this one
// list, so an id added here changes its menu state and its execution together. It then no longer
// reaches QueryWindowCommand or DoWindowCommand, where a case for it would be dead.
bool IsDocumentCommand(int command_id) {
  switch (command_id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_FILE_SAVE_PRESET:
    case ID_FILE_SAVE_PRESET_AS:
    case ID_FILE_SAVE_MIDI_LINKS:
    case ID_FILE_SAVE_MIDI_LINKS_AS:
    case ID_MIDI_EDIT_LINKS:
    case ID_EDIT_PREFERENCES:
    case ID_PROGRAMS_RENAME_CURRENT:
    case ID_PROGRAMS_SWITCH_TO:
      return true;
    default:
      return false;
  }
}

// The maker's pages the Help menu opens, below its web site.
std::string WebPageAddress(int command_id) {
  // Ids other than the forum and support ones fall back to the bare site address, which is how
  // ID_HELP_VISIT_WEBSITE gets its page. The suffixes are appended without a separator, so the
  // address constant has to end in a slash.
  switch (command_id) {
    case ID_HELP_USER_FORUM: return std::string(kVekWebSiteAddress) + "forum/";
    case ID_HELP_GET_SUPPORT: return std::string(kVekWebSiteAddress) + "support/";
    default: return kVekWebSiteAddress;
  }
}

// The range includes both ends. An id's distance from ID_PROGRAM_FIRST is the zero-based program
// index, so ID_PROGRAM_FIRST + 4 means index 4; the ids must therefore stay contiguous.
bool IsProgramCommand(int command_id) {
  return command_id >= ID_PROGRAM_FIRST && command_id <= ID_PROGRAM_LAST;
}

// The pieces are joined without separators by RestoreFactoryLibrary, so each one carries its own
// trailing space or line breaks.
const char* const kRestoreQuestion[] = {
    "This will restore the original presets, MIDI maps and default programs. ",
    "Everything else will be deleted.\n\n",
    "This operation can not be undone easily. Before proceeding, we recommend that you make a "
    "backup of your work using the Export command. Please refer to the manual for more "
    "details.\n\n",
    "Are you sure that you want to restore the factory library?"};

// A menu item's new text, keeping the accelerator's text after the tab.
void Relabel(std::string& label, const std::string& text) {
  // With "Old\tCtrl+L" and the text "New" the result is "New\tCtrl+L", because the tab is kept as
  // part of the tail. A label without a tab is replaced whole.
  const size_t tab = label.find('\t');
  label = text + (tab == std::string::npos ? std::string() : label.substr(tab));
}

// The current parameter's label for the MIDI-link items (empty when there is none).
std::string CurrentParameterLabel(const SynthDocument* document) {
  // The synth is used without a null test, so callers check IsMidiLinkLearnable first, which
  // proves that document, synth and current module exist.
  const Synth* synth = document->GetSynth();
  return document->GetParameterLabel(synth->GetCurrentModule(), synth->GetCurrentParameterId());
}

}  // namespace

bool VekWindow::IsPlugIn() const { return vek_->IsPlugIn(); }

// The routing has to match DoCommand's, so that an item's state comes from the object that will
// carry the command out. Locate in Browser is the exception: the window answers for it here, while
// the document UI performs it.
bool VekWindow::QueryCommand(int command_id, std::string& label, bool& checkable,
                             bool& checked) {
  // A query that comes back to the window while one is being answered returns false instead of
  // circling through the children. The flag is separate from the command flag, so a running
  // command does not block queries.
  VekReentryGuard guard(query_guard_);
  if (guard.Nested()) return false;
  if (VekBrowser::IsBrowserCommand(command_id) ||
      (command_id == ID_EDIT_UNDO && browser_->IsEditingLabel())) {
    return browser_->QueryCommand(command_id, label, checkable, checked);
  }
  // Without a current document UI these items are unavailable.
  if (IsDocumentCommand(command_id)) {
    SynthDocumentUi* ui = GetCurrentDocumentUi();
    return ui && ui->QueryCommand(command_id, label, checkable, checked);
  }
  if (command_id == ID_PROGRAMS_LOCATE_IN_BROWSER) return IsBrowserVisible();
  return QueryWindowCommand(command_id, label, checkable, checked);
}

bool VekWindow::DoCommand(int command_id) {
  // A command arriving while another one runs, for example during a modal dialog opened below, is
  // reported as not handled. Code called from a command therefore cannot start a second one
  // through this method.
  VekReentryGuard guard(command_guard_);
  if (guard.Nested()) return false;
  // Undo in a label the browser is editing is the label's.
  if (VekBrowser::IsBrowserCommand(command_id) ||
      (command_id == ID_EDIT_UNDO && browser_->IsEditingLabel())) {
    browser_->DoCommand(command_id);
    return true;
  }
  // The command counts as handled even when there is no current document UI, so it does not travel
  // on to the window's own commands.
  if (IsDocumentCommand(command_id) || command_id == ID_PROGRAMS_LOCATE_IN_BROWSER) {
    if (SynthDocumentUi* ui = GetCurrentDocumentUi()) ui->DoCommand(command_id);
    return true;
  }
  return DoWindowCommand(command_id);
}

// Needs a current module and a parameter id of 0 or more; 0 is a valid id and a negative one means
// no parameter. The document must not be comparing. The menu state and the commands themselves
// both rely on this test.
bool VekWindow::IsMidiLinkLearnable() const {
  const SynthDocument* document = vek_->GetCurrentDocument();
  const Synth* synth = document ? document->GetSynth() : nullptr;
  return synth && !document->IsComparing() && synth->GetCurrentModule() &&
         synth->GetCurrentParameterId() >= 0;
}

// Stricter than the learn test: the application must be in player mode and the current parameter
// must already have a link. Setting a link's minimum or maximum uses the same condition.
bool VekWindow::IsMidiLinkForgettable() const {
  const SynthDocument* document = vek_->GetCurrentDocument();
  const Synth* synth = document ? document->GetSynth() : nullptr;
  return synth && vek_->GetCurrentMode() == Vek::kPlayerMode && !document->IsComparing() &&
         document->IsCurrentParameterLinked();
}

bool VekWindow::QueryWindowCommand(int command_id, std::string& label, bool& checkable,
                                   bool& checked) {
  const VekMidiBank* bank = vek_->GetMidiBank();
  if (IsProgramCommand(command_id)) {
    // Without a MIDI bank the program ids mean nothing here and go to the base class, as they do
    // in DoWindowCommand.
    if (!bank) return KivWindow::QueryCommand(command_id, label, checkable, checked);
    checkable = true;
    // Exactly the item of the bank's current index is checked: with current index 4, that is
    // ID_PROGRAM_FIRST + 4.
    checked = bank->GetCurrentIndex() == command_id - ID_PROGRAM_FIRST;
    return true;
  }
  switch (command_id) {
    case ID_FILE_EXIT:
    case ID_HELP_USER_MANUAL:
    case ID_HELP_VISIT_WEBSITE:
    case ID_HELP_USER_FORUM:
    case ID_HELP_GET_SUPPORT:
    case ID_MIDI_ALL_NOTES_OFF:
      return true;
    case ID_HELP_ABOUT:
      Relabel(label, std::string("&About ") + kVekProductDisplayName + "...");
      return true;
    case ID_AUDIO_SETTINGS:
    case ID_MIDI_SETTINGS:
      return !vek_->IsPlugIn();
    case ID_AUDIO_CONTROL_PANEL:
      return !vek_->IsPlugIn() && vek_->GetAudioPortManager().HasControlPanel();
    case ID_MIDI_LEARN_LINK:
    case ID_MIDI_ADD_LINK: {
      if (!IsMidiLinkLearnable()) return false;
      const std::string parameter = CurrentParameterLabel(vek_->GetCurrentDocument());
      // A parameter without a label can still be linked, so the item stays enabled and keeps the
      // text it has.
      if (parameter.empty()) return true;
      Relabel(label, command_id == ID_MIDI_LEARN_LINK ? "Learn MIDI Link for " + parameter
                                                      : "Add MIDI Link to " + parameter + "...");
      return true;
    }
    case ID_CONTEXT_LEARN_LINK:
    case ID_CONTEXT_ADD_LINK:
      return IsMidiLinkLearnable();
    case ID_MIDI_FORGET_LINK:
    case ID_CONTEXT_FORGET_LINK:
    case ID_MIDI_SET_LINK_MINIMUM:
    case ID_MIDI_SET_LINK_MAXIMUM:
      return IsMidiLinkForgettable();
    case ID_FILE_RESTORE_FACTORY_LIBRARY: {
      // The item is a toggle: its text follows the flag stored in the registry, and
      // RestoreFactoryLibrary reads the same flag to choose between cancelling and asking. The
      // label is replaced whole here, not through Relabel.
      bool requested = false;
      VekRegistry::GetRestoreFactory(requested);
      label = requested ? "&Cancel Library Restore..." : "Restore Fa&ctory Library...";
      return true;
    }
    case ID_PROGRAMS_SAVE_ALL:
      return bank != nullptr;
    default:
      return KivWindow::QueryCommand(command_id, label, checkable, checked);
  }
}

// Conditions tested by the query are tested again here, because a command can be issued without a
// query before it. A command whose condition fails does nothing but still returns true, except for
// the cases passed to the base class and Exit outside the standalone form.
bool VekWindow::DoWindowCommand(int command_id) {
  if (IsProgramCommand(command_id)) {
    if (!vek_->GetMidiBank()) return KivWindow::DoCommand(command_id);
    // The channel is passed zero-based, so MIDI channel 1 becomes 0, and the program index is the
    // id's offset, as in the query.
    vek_->OnProgramChange(vek_->GetMidiChannel() - 1, command_id - ID_PROGRAM_FIRST);
    return true;
  }
  // May be null. The cases that dereference it first call IsMidiLinkLearnable or
  // IsMidiLinkForgettable, which are false without a document; a new case needs a similar test.
  SynthDocument* document = vek_->GetCurrentDocument();
  switch (command_id) {
    case ID_FILE_EXIT:
      if (!IsStandalone()) return false;
      // Closing destroys the window: it happens after this command has returned.
      PostMessageA(GetHandle(), WM_CLOSE, 0, 0);
      return true;
    case ID_HELP_USER_MANUAL: {
      std::string path;
      if (VekRegistry::GetManualPath(path)) kiv_shell_open_file(path.c_str());
      return true;
    }
    case ID_HELP_VISIT_WEBSITE:
    case ID_HELP_USER_FORUM:
    case ID_HELP_GET_SUPPORT:
      kiv_shell_open_file(WebPageAddress(command_id).c_str());
      return true;
    case ID_MIDI_ALL_NOTES_OFF:
      vek_->RequestAllNotesOff();
      return true;
    case ID_HELP_ABOUT:
      VekAboutDialog(GetHandle(), VekAboutDialog::kCreditStandalone, 0).DoModal();
      return true;
    case ID_AUDIO_SETTINGS:
      if (!vek_->IsPlugIn()) VekAudioPortChoice(GetHandle(), &vek_->GetAudioPortManager()).Run();
      return true;
    case ID_MIDI_SETTINGS:
      if (!vek_->IsPlugIn()) {
        VekMidiPortChoice(GetHandle(), &vek_->GetMidiInputPortManager()).Run();
      }
      return true;
    case ID_AUDIO_CONTROL_PANEL:
      RunAudioControlPanel();
      return true;
    case ID_MIDI_ADD_LINK:
    case ID_CONTEXT_ADD_LINK:
      AddMidiLink();
      return true;
    case ID_MIDI_LEARN_LINK:
    case ID_CONTEXT_LEARN_LINK:
      if (IsMidiLinkLearnable()) document->StartMidiLearn();
      return true;
    case ID_MIDI_FORGET_LINK:
    case ID_CONTEXT_FORGET_LINK:
      if (IsMidiLinkForgettable()) document->StartMidiForget();
      return true;
    case ID_MIDI_SET_LINK_MINIMUM:
      if (IsMidiLinkForgettable()) document->SetMidiLinkMinimum();
      return true;
    case ID_MIDI_SET_LINK_MAXIMUM:
      if (IsMidiLinkForgettable()) document->SetMidiLinkMaximum();
      return true;
    case ID_FILE_RESTORE_FACTORY_LIBRARY:
      RestoreFactoryLibrary();
      return true;
    case ID_PROGRAMS_SAVE_ALL:
      if (vek_->GetMidiBank()) SaveAllPrograms();
      return true;
    default:
      return KivWindow::DoCommand(command_id);
  }
}

// Only sets or clears a request in the registry; no library row is touched here. As the messages
// say, the restore itself waits for the next launch, or for the project to be reopened in a
// plug-in.
void VekWindow::RestoreFactoryLibrary() {
  bool requested = false;
  VekRegistry::GetRestoreFactory(requested);
  // A pending request makes this call a cancellation, so the question about deleting everything is
  // not asked.
  if (requested) {
    VekRegistry::SetRestoreFactory(false);
    kiv_registry_save();
    kiv_warning_text(GetHandle(), __FILE__, __LINE__, "The factory library will not be restored.");
    return;
  }
  std::string question;
  for (const char* piece : kRestoreQuestion) question += piece;
  if (kiv_question_text(GetHandle(), question.c_str())) {
    VekRegistry::SetRestoreFactory(true);
    if (vek_->IsPlugIn()) {
      kiv_warning_text(GetHandle(), __FILE__, __LINE__,
                       "To restore the factory library, you will need to close your project "
                       "and reopen it.");
    } else {
      kiv_warning(GetHandle(), __FILE__, __LINE__,
                  "The factory library will be restored the next time you launch %s.",
                  kVekProductDisplayName);
    }
  } else {
    VekRegistry::SetRestoreFactory(false);
    kiv_registry_save();
  }
}

// Requires a MIDI bank, which DoWindowCommand checks before calling; the bank is dereferenced
// below without another test.
void VekWindow::SaveAllPrograms() {
  const std::string question = std::string("Saving the current programs will replace the default\n") +
                               "program list loaded when " + kVekProductDisplayName +
                               " is started.\n\nDo you want to proceed?";
  if (!kiv_question_text(GetHandle(), question.c_str())) return;
  // Has to come before WriteXml, so that the bank is written out after the current document's
  // program has been stored.
  if (SynthDocument* document = vek_->GetCurrentDocument()) document->StoreCurrentProgram(true);
  std::ostringstream text;
  vek_->GetMidiBank()->WriteXml(text, false);
  if (!database_) return;
  // A failed write is shown to the user and ends here, so no exception derived from std::exception
  // leaves the command handler.
  try {
    database_->UserConfigs().SetMidiBankText(text.str());
  } catch (const std::exception& failure) {
    kiv_warning(GetHandle(), __FILE__, __LINE__, "The programs could not be saved.\n\n%s",
                failure.what());
  }
}

// Goes through DoCommand and so through its guard: called while another command is running, it
// does nothing.
void VekWindow::RunAudioSettings() { DoCommand(ID_AUDIO_SETTINGS); }

void VekWindow::RunAudioControlPanel() {
  AudioPortManager& ports = vek_->GetAudioPortManager();
  if (vek_->IsPlugIn() || !ports.HasControlPanel()) return;
  // The notice comes first, before the control panel opens and the user can change anything.
  kiv_warning_text(GetHandle(), __FILE__, __LINE__,
                   "The application may need to be closed before the modifications take effect.");
  if (!ports.ShowControlPanel(GetHandle())) {
    kiv_warning_text(GetHandle(), __FILE__, __LINE__,
                     "Sorry, the latency configuration dialog was not found.");
  }
}

// Lets the user edit a new link for the current parameter in a modal dialog and adds it to the
// document only if the dialog is accepted.
void VekWindow::AddMidiLink() {
  if (!IsMidiLinkLearnable()) return;
  SynthDocument* document = vek_->GetCurrentDocument();
  Synth* synth = document->GetSynth();
  const t_module* module = synth->GetCurrentModule();
  const int parameter_id = synth->GetCurrentParameterId();
  // The dialog gets its own copy of the parameter. It stays null when the synth has no object for
  // the id, and the dialog is then given null.
  std::unique_ptr<Parameter> parameter;
  {
    // The inner scope ends the guard as soon as the copy is made, so it is not held while the
    // modal dialog waits for the user.
    VekProcessingGuard guard(vek_, false);
    if (const Parameter* current = synth->GetParameterObject(module->id, parameter_id)) {
      parameter.reset(current->Clone());
    }
  }
  // Controller 1 is the modulation wheel in the MIDI standard. It is only the dialog's starting
  // value, together with the full range of 0 to 127.
  constexpr int kModulationWheel = 1;
  VekMidiLinkEdit editor(GetHandle());
  if (!editor.Run(true, CurrentParameterLabel(document), kModulationWheel, kMidiDefaultChannel, 0,
                  127, parameter.get())) {
    return;
  }
  // Positions are edited as 0 to 127 and stored as fractions: 0 gives 0.0, 64 gives about 0.504
  // and 127 gives 1.0. The float divisor matters, since an integer division would turn everything
  // below 127 into 0.
  document->AddMidiLink(synth->GetModulePath(module), parameter_id, editor.controller,
                        editor.channel, editor.minimum_position / 127.0f,
                        editor.maximum_position / 127.0f);
}

bool VekWindow::OnKeyDown(KivKeyCode key, KivModifiers modifiers) {
  if (!IsStandalone()) return KivWindow::OnKeyDown(key, modifiers);
  if (key == kiv_key_pad_plus || key == kiv_key_plus || key == kiv_key_minus) {
    if (key == kiv_key_minus) {
      vek_->SelectPreviousPreset();
    } else {
      vek_->SelectNextPreset();
    }
    // With a bank the step is left at that; without one, the new preset is also located in the
    // browser.
    if (!vek_->GetMidiBank()) DoCommand(ID_PROGRAMS_LOCATE_IN_BROWSER);
    return true;
  }
  // Tab is consumed only when the current document has another view to switch to; otherwise it
  // falls through to the base class.
  if (key == kiv_key_tab) {
    SynthDocumentUi* ui = GetCurrentDocumentUi();
    if (ui && ui->HasAlternateView()) {
      SwitchView();
      return true;
    }
  }
  return KivWindow::OnKeyDown(key, modifiers);
}

// Opens in a fixed order: the row's instrument, the end of any comparison, the question about
// unsaved edits, then the preset. A failure or refusal at one step skips the rest.
void VekWindow::OpenPresetRow(const KivDbRowPtr& row) {
  if (!row || row->IsDeleted()) {
    kiv_warning_text(GetHandle(), __FILE__, __LINE__,
                     "Unable to load preset; it may have been deleted in another instance of "
                     "the application.");
    return;
  }
  if (!vek_->OpenInstrumentOfItem(row)) return;
  // Fetched only now, because opening the instrument may have changed which document is current.
  SynthDocument* document = vek_->GetCurrentDocument();
  if (document && document->IsComparing()) document->ToggleCompare();
  SynthDocumentUi* ui = GetCurrentDocumentUi();
  // Without a document UI there is nobody to ask, and the preset opens directly. If the user
  // refuses, the instrument opened above stays open.
  if (ui && !ui->ConfirmDiscardEdits(true)) return;
  vek_->OpenPreset(row, false, 1);
}

void VekWindow::OpenMidiLinksRow(const KivDbRowPtr& row) {
  if (!row || row->IsDeleted()) {
    kiv_warning_text(GetHandle(), __FILE__, __LINE__,
                     "Unable to load midi links; they may have been deleted in another instance "
                     "of the application.");
    return;
  }
  if (!vek_->OpenInstrumentOfItem(row)) return;
  SynthDocumentUi* ui = GetCurrentDocumentUi();
  // Asks about edited MIDI links only; unsaved preset edits are not part of this question, since
  // the preset is not replaced here.
  if (ui && !ui->ConfirmDiscardMidiLinkEdits()) return;
  vek_->OpenMidiLinks(row, false);
}

// Opens a library row according to its type. It returns true on every path, so the command never
// travels further; SetDone tells the sender whether the type was one that is opened here.
bool VekWindow::OpenDbRow(VekOpenDbRowCmd* command) {
  const KivDbRowPtr& row = command->GetRow();
  if (!row) return true;
  const VekDbTree::EType kind = row.As<VekDbTree>()->GetType();
  // Held until the method returns, so it covers the reset, the opening and any question asked on
  // the way.
  VekProcessingGuard suspended(vek_, true);
  SynthDocument* document = vek_->GetCurrentDocument();
  // MIDI links are left out: loading them keeps the instrument, so the synth is not reset. The
  // reset goes to the document that is current before the row opens.
  const bool resets = kind == VekDbTree::eInstrument || kind == VekDbTree::ePreset ||
                      kind == VekDbTree::eLibrary || kind == VekDbTree::ePerformance;
  if (resets && document && document->GetSynth()) document->GetSynth()->Reset();
  // Covers the panes while the call runs and uncovers them afterwards, with a repaint requested
  // each time. The call must finish its work before returning, since the pane is hidden right
  // after it.
  auto behind_hider = [this](auto&& open) {
    hider_pane_->Show(true);
    Invalidate(nullptr, false);
    open();
    hider_pane_->Show(false);
    Invalidate(nullptr, false);
  };
  switch (kind) {
    case VekDbTree::eInstrument:
      behind_hider([&] { vek_->OpenInstrument(row, true, true); });
      break;
    case VekDbTree::ePreset:
      OpenPresetRow(row);
      break;
    case VekDbTree::eLibrary:
      vek_->OpenInstrument(row, true, true);
      break;
    case VekDbTree::eMidiLink:
      OpenMidiLinksRow(row);
      break;
    case VekDbTree::ePerformance:
      behind_hider([&] {
        // Player mode is set before the performance is opened, so the opening already runs in that
        // mode.
        vek_->SetCurrentMode(Vek::kPlayerMode);
        vek_->OpenPerformance(row);
      });
      break;
    default:
      // Handled but not marked as done, because nothing was opened.
      return true;
  }
  command->SetDone();
  return true;
}

// Opening and revealing rows is tested before the comparison state is looked at, so both work
// during a comparison. The module preset and MIDI link commands are passed to the base class while
// the document is comparing.
bool VekWindow::HandleCustomCommand(KivCustomCommand* command) {
  if (auto* open = dynamic_cast<VekOpenDbRowCmd*>(command)) return OpenDbRow(open);
  if (auto* reveal = dynamic_cast<VekRevealTreeRow*>(command)) {
    // The command carries an id, not a row, so the row is looked up now. If it is gone, or there
    // is no database, the command is consumed without effect.
    KivDbRowPtr row = database_ ? database_->Tree().GetById(reveal->GetRowId()) : KivDbRowPtr();
    if (row) {
      // The browser is shown first, since it may be hidden and the revealed row would not be seen.
      ShowBrowser();
      browser_->RevealRow(row);
    }
    return true;
  }
  SynthDocument* document = vek_->GetCurrentDocument();
  const bool comparing = document && document->IsComparing();
  if (auto* preset = dynamic_cast<VekLoadModulePresetCmd*>(command)) {
    if (comparing) return KivWindow::HandleCustomCommand(command);
    OpenPresetRow(preset->GetRow());
    return true;
  }
  if (auto* links = dynamic_cast<VekLoadMidiLinksCmd*>(command)) {
    if (comparing) return KivWindow::HandleCustomCommand(command);
    OpenMidiLinksRow(links->GetRow());
    return true;
  }
  return KivWindow::HandleCustomCommand(command);
}
