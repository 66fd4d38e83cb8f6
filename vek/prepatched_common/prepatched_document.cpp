/*
 * Runs a document that plays one fixed instrument: it builds and replaces the synth, moves presets
 * and MIDI links in and out of it as text, and keeps the bank's current program and the host's
 * saved state in step. LoadInstrument makes the synth through CreateSynthWithDefaults; later loads
 * pass through LoadPresetText and ReadMidiLinksText, which clear the dirty flags, so callers set
 * those afterwards. Code that touches the synth takes a processing guard, while state writing
 * works from a snapshot copied under a mutex.
 */
#include "vek/prepatched_common/prepatched_document.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <sstream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_registry.h"
#include "library/kiv_db_values.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "modular/synth.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "vek/vek.h"
#include "vek/vek_default_program.h"
#include "vek/vek_library_rows.h"
#include "vek/vek_library_text.h"
#include "vek/vek_messages.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_midi_link_text.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_state_writer.h"
#include "vek/vek_xml_state.h"

namespace {

constexpr char kSource[] = "prepatched_document.cpp";
constexpr int kInstrumentPatchId = 1;
constexpr int kRootModuleId = 1;
// Frames every voice keeps running after a preset was read, so silent voices take it up.
constexpr int kPresetHold = 44100;

int ItemOf(const KivDbRowPtr& node) { return node.As<VekDbTree>()->GetItem(); }

// The host's parameter calls held off for a scope (without an application there are none).
class ParameterCallsHeldOff {
 public:
  explicit ParameterCallsHeldOff(Vek* application) : application_(application) {
    if (application_) application_->HoldParameterCallsOff();
  }
  ~ParameterCallsHeldOff() {
    if (application_) application_->LetParameterCallsIn();
  }
  ParameterCallsHeldOff(const ParameterCallsHeldOff&) = delete;
  ParameterCallsHeldOff& operator=(const ParameterCallsHeldOff&) = delete;

 private:
  Vek* application_;
};

}  // namespace

// Edit and compare works on the document through this view.
class PrepatchedDocument::CompareSubject : public PrepatchedCompareSubject {
 public:
  explicit CompareSubject(PrepatchedDocument& document) : document_(document) {}

  bool IsComparing() const override { return document_.comparing_; }
  void SetComparing(bool comparing) override { document_.comparing_ = comparing; }
  bool IsPresetDirty() const override { return document_.IsPresetDirty(); }
  void SetPresetDirty(bool dirty) override { document_.SetPresetDirty(dirty); }
  std::string& EditedText() override { return document_.edited_text_; }
  std::string GetCompareTarget() override {
    // The remembered text wins over the library row. LoadCurrentProgram clears it when it finds
    // the program's row, so that compare then fetches the stored preset from the library here.
    if (!document_.saved_preset_text_.empty()) return document_.saved_preset_text_;
    std::string source;
    if (document_.preset_row_) {
      try {
        document_.preset_row_.As<VekDbPreset>()->GetSource(source);
      } catch (const std::exception&) {
        // A row that cannot be read counts as an empty source, so no exception leaves the compare
        // code.
        source.clear();
      }
    }
    return vek_from_library(source);
  }
  bool LoadPresetText(const std::string& text, bool remember) override {
    return document_.LoadPresetText(text, remember);
  }
  bool SavePresetText(std::string& text, bool remember) override {
    return document_.SavePresetText(text, remember);
  }
  void PostEditCompare(bool on) override { document_.Notify(VekEditCompareMsg(on)); }

 private:
  PrepatchedDocument& document_;
};

PrepatchedDocument::PrepatchedDocument()
    : player_state_(std::make_unique<PrepatchedPlayerState>()) {}

PrepatchedDocument::~PrepatchedDocument() {
  // A document deleted without Close still gives its synth back before the parameter set goes.
  DeleteSynth();
}

bool PrepatchedDocument::Init(Vek* application, CMidiInputPortManager* midi_ports,
                              CTypeRepository* type_repository, int sample_rate, VekDb* database,
                              VekParameterSet* parameter_set, CSyncInputPort* sync_port) {
  // A plug-in, or a document without an application, keeps the maximum. The stand-alone program
  // takes the stored count only if it lies within kMinVoices..kMaxVoices; a missing or
  // out-of-range setting leaves the maximum too.
  polyphony_ = kMaxVoices;
  if (application && !application->IsPlugIn()) {
    int voices = 0;
    if (kiv_get_polyphony(voices) && voices >= kMinVoices && voices <= kMaxVoices) {
      polyphony_ = voices;
    }
  }
  return SynthDocument::Init(application, midi_ports, type_repository, sample_rate, database,
                             parameter_set, sync_port);
}

void PrepatchedDocument::Close() {
  VekProcessingGuard guard(application_, false);
  // Saved while the synth still exists, since the last preset's text is read out of it; after
  // DeleteSynth only the polyphony could be stored.
  SaveSettings();
  if (synth_) DeleteSynth();
  SynthDocument::Close();
}

void PrepatchedDocument::SaveSettings() {
  VekProcessingGuard guard(application_, false);
  if (application_ && !application_->IsPlugIn()) kiv_set_polyphony(polyphony_);
  std::string text;
  // Passing false for remember leaves the dirty flag and the compare text as they are. The text
  // stored here is what CreateSynthWithDefaults reads back as the last preset.
  if (!synth_ || !database_ || !SavePresetText(text, false)) return;
  try {
    database_->UserConfigs().SetLastPresetText(vek_to_library(text));
  } catch (const std::exception& e) {
    kiv_warning(nullptr, kSource, __LINE__, "%s", e.what());
  }
}

bool PrepatchedDocument::Process(intptr_t first_argument, int frame_count, float** outputs) {
  if (!synth_) return SynthDocument::Process(first_argument, frame_count, outputs);
  // Counted before the synth takes its queue: those changes are in the synth after the block.
  const uint64_t counted = parameter_set_ ? parameter_set_->GetQueuedChangeCount() : 0;
  try {
    synth_->Process(GetMidiContext(), outputs, frame_count, nullptr);
  } catch (...) {
    // Returning here skips OnSynthBlock, so the changes counted above are not reported as taken in
    // by a block that failed.
    return false;
  }
  if (parameter_set_) parameter_set_->OnSynthBlock(counted);
  return true;
}

// Takes ownership and points the parameter set at the new synth in one held-off scope, so a host
// call does not meet one without the other. Callers detach the previous synth first: the
// assignment would otherwise destroy it without the Release that DeleteSynth gives it.
void PrepatchedDocument::InstallSynth(std::unique_ptr<Synth> synth) {
  ParameterCallsHeldOff held_off(application_);
  synth_ = std::move(synth);
  if (parameter_set_) parameter_set_->SetSynth(synth_.get());
}

std::unique_ptr<Synth> PrepatchedDocument::DetachSynth() {
  // A host's call that read the synth has left before it goes; those after read none.
  ParameterCallsHeldOff held_off(application_);
  if (parameter_set_) parameter_set_->SetSynth(nullptr);
  return std::move(synth_);
}

// The synth is taken out of the document and the parameter set before Release, so neither still
// refers to it while it goes. Without a synth this does nothing, which lets Close and the
// destructor both end up here.
void PrepatchedDocument::DeleteSynth() {
  std::unique_ptr<Synth> synth = DetachSynth();
  if (synth) synth->Release();
}

void PrepatchedDocument::AnnounceNewSynth() { Notify(VekSynthReplacedMsg()); }

VekMidiBank* PrepatchedDocument::GetBank() const {
  return application_ ? application_->GetMidiBank() : nullptr;
}

// --- Polyphony, sample rate and rebuilds -------------------------------------------------------

bool PrepatchedDocument::SetPolyphony(int voices) {
  if (voices < kMinVoices || voices > kMaxVoices) return false;
  VekProcessingGuard guard(application_, false);
  const int previous = polyphony_;
  // Set before the rebuild because the new synth is created with the document's polyphony; a
  // failed rebuild puts the old count back to match the synth that plays on. Without a synth the
  // number is just kept for the next one.
  polyphony_ = voices;
  if (synth_ && !RebuildSynthKeepingEdits()) {
    polyphony_ = previous;
    return false;
  }
  return true;
}

void PrepatchedDocument::SetSampleRate(int sample_rate, bool rebuild) {
  sample_rate_ = sample_rate;
  // Not every module follows a new rate: a synth made for another one (while the document was
  // not current, or by a rebuild that failed) is made again before it plays.
  if (rebuild && synth_ && synth_->GetSampleRate() != sample_rate_) RebuildSynth();
}

// Builds the replacement while the old synth is still installed, so a failure up to that point
// costs nothing. Unlike RebuildSynth it loads neither the last preset nor the default program, and
// gives up if the current preset cannot be read.
bool PrepatchedDocument::RebuildSynthKeepingEdits() {
  if (!synth_) return false;
  VekProcessingGuard guard(application_, false);
  // The flags are copied now because reading the preset and the links back in clears both; they
  // are set again once the new synth holds the same content.
  const bool preset_dirty = preset_dirty_;
  const bool midi_links_dirty = midi_links_dirty_;
  std::string preset_text;
  std::string midi_links_text;
  if (!SavePresetText(preset_text, false)) return false;
  WriteMidiLinksText(midi_links_text, false);

  std::unique_ptr<Synth> built = CreateSynth(0, sample_rate_, GetMidiContext());
  if (!built) return false;  // the old synth plays on
  std::unique_ptr<Synth> old = DetachSynth();
  InstallSynth(std::move(built));
  old->Release();
  old.reset();

  // Locks are lifted while the synth is given back its own state, so that a locked parameter takes
  // its value from the text too, and are enforced again before anyone hears of the new synth.
  synth_->IgnoreLocks();
  LoadPresetText(preset_text, false);
  ReadMidiLinksText(midi_links_text);
  synth_->EnforceLocks();
  SetPresetDirty(preset_dirty);
  SetMidiLinksDirty(midi_links_dirty);
  AnnounceNewSynth();
  return true;
}

bool PrepatchedDocument::RebuildSynth() {
  if (!synth_) return false;
  VekProcessingGuard guard(application_, false);
  const bool preset_dirty = preset_dirty_;
  const bool midi_links_dirty = midi_links_dirty_;
  // What plays now, not what was last loaded: programs, states and edits came since.
  std::string preset_text;
  SavePresetText(preset_text, false);
  std::string midi_links_text;
  WriteMidiLinksText(midi_links_text, false);
  // The stored preset that compare switches to stays what it was.
  const std::string stored = saved_preset_text_;

  // The old synth is detached, not deleted, before the new one is made, because
  // CreateSynthWithDefaults installs its result into synth_. It is released only once the new one
  // stands, and goes back in if that fails.
  std::unique_ptr<Synth> old = DetachSynth();
  if (!CreateSynthWithDefaults(sample_rate_, GetMidiContext())) {
    // The old synth plays on (at its old rate) rather than none.
    DeleteSynth();
    InstallSynth(std::move(old));
    SetPresetDirty(preset_dirty);
    SetMidiLinksDirty(midi_links_dirty);
    return false;
  }
  old->Release();
  old.reset();
  AnnounceNewSynth();
  // SavePresetText empties its text when it fails, so an empty string here means the old synth
  // could not be read and the new one stays on the default program.
  if (!preset_text.empty()) {
    synth_->IgnoreLocks();
    LoadPresetText(preset_text, false);
    SetPresetDirty(preset_dirty);
  }
  ReadMidiLinksText(midi_links_text);
  SetMidiLinksDirty(midi_links_dirty);
  saved_preset_text_ = stored;
  synth_->EnforceLocks();
  return true;
}

// Makes a synth, installs it and gives it starting content. It expects synth_ to be empty, as
// LoadInstrument and RebuildSynth see to, and returns false only before anything was installed.
bool PrepatchedDocument::CreateSynthWithDefaults(int sample_rate, MidiContext* context) {
  std::unique_ptr<Synth> synth = CreateSynth(0, sample_rate, context);
  if (!synth) return false;
  InstallSynth(std::move(synth));
  BuildAutomationParameters();
  std::string last_preset;
  if (database_) {
    try {
      database_->UserConfigs().GetLastPresetText(last_preset);
      last_preset = vek_from_library(last_preset);
    } catch (const std::exception&) {
      // An unreadable library is treated like one without a last preset; the default program below
      // is loaded either way.
      last_preset.clear();
    }
  }
  if (!last_preset.empty()) {
    synth_->BeginFlaggedLoad();
    LoadPresetText(last_preset, false);
    synth_->EndFlaggedLoad();
  }
  // Loaded after the last preset and with remember set, so saved_preset_text_ holds the default
  // program whatever came before it.
  LoadPresetText(vek_default_program_text(), true);
  synth_->NotifyAllParameters();
  SetPolyphony(polyphony_);
  return true;
}

// --- Instrument, presets and links from the library ---------------------------------------------

int PrepatchedDocument::GetInstrumentId() const {
  return instrument_row_ ? instrument_row_->GetId() : 0;
}

bool PrepatchedDocument::LoadInstrument(const KivDbRowPtr& instrument_node) {
  VekProcessingGuard guard(application_, false);
  KivDbRowPtr node = instrument_node;
  // A null node stands for the built-in instrument, looked up by its fixed patch id. RestoreState
  // and OpenPresetAndMidiLinks rely on this when no synth exists yet.
  if (!node) node = vek_find_node(database_, VekDbTree::eInstrument, kInstrumentPatchId);
  preset_dirty_ = false;
  midi_links_dirty_ = false;
  KivDbRowPtr row =
      database_ ? vek_find_row(database_->Patches(), kInstrumentPatchId) : KivDbRowPtr();
  if (!node || !row) {
    kiv_warning(nullptr, kSource, __LINE__, "Synth could not be found. Please contact Orvanel.");
    return false;
  }
  instrument_node_ = node;
  instrument_row_ = row;
  // The playing synth goes only after both node and row were found; a failed lookup has returned
  // by now and leaves it in place.
  DeleteSynth();
  if (!CreateSynthWithDefaults(sample_rate_, GetMidiContext())) {
    // Nothing half-made stays: the document is blank again.
    DeleteSynth();
    instrument_node_.Reset();
    instrument_row_.Reset();
    kiv_warning(nullptr, kSource, __LINE__, "Unable to load instrument.");
    return false;
  }
  return true;
}

bool PrepatchedDocument::LoadPreset(const KivDbRowPtr& preset_node) {
  if (!preset_node) return true;
  VekProcessingGuard guard(application_, false);
  const KivDbRowPtr row =
      database_ ? vek_find_row(database_->Presets(), ItemOf(preset_node)) : KivDbRowPtr();
  if (!row) return false;
  std::string source;
  row.As<VekDbPreset>()->GetSource(source);
  source = vek_from_library(source);
  // Pending value changes belong to the preset being replaced. They are taken and dropped here, or
  // the next TakeValueChanges would mark the new preset dirty.
  if (parameter_set_) parameter_set_->TakeValueChanges();
  if (!LoadPresetText(source, true)) return false;
  // Name, node and row follow only after the text was accepted, so a failed load leaves the
  // document naming the preset it had.
  loaded_preset_text_ = source;
  preset_name_ = vek_from_library(preset_node.As<VekDbTree>()->GetName());
  preset_node_ = preset_node;
  preset_row_ = row;
  PostPresetModify(true);
  return true;
}

// Ties the document to a row just written without reloading the synth, which already plays that
// text. A null node keeps the current name, and the modify message goes out even if the preset was
// clean before.
void PrepatchedDocument::AdoptSavedPreset(const KivDbRowPtr& row, const KivDbRowPtr& node,
                                          const std::string& text) {
  preset_row_ = row;
  preset_node_ = node;
  if (node) preset_name_ = vek_from_library(node.As<VekDbTree>()->GetName());
  loaded_preset_text_ = text;
  SetPresetDirty(false);
  PostPresetModify(false);
}

void PrepatchedDocument::AdoptSavedMidiLinks(const KivDbRowPtr& row, const KivDbRowPtr& node,
                                             const std::string& text) {
  midi_links_row_ = row;
  midi_links_node_ = node;
  if (node) midi_links_name_ = vek_from_library(node.As<VekDbTree>()->GetName());
  loaded_midi_links_text_ = text;
  SetMidiLinksDirty(false);
  PostMidiLinksModify();
}

bool PrepatchedDocument::LoadMidiLinks(const KivDbRowPtr& midi_links_node) {
  if (!midi_links_node) return false;
  VekProcessingGuard guard(application_, false);
  const KivDbRowPtr row =
      database_ ? vek_find_row(database_->MidiLinks(), ItemOf(midi_links_node)) : KivDbRowPtr();
  // Taken over before it is checked: a node whose row cannot be found leaves this null, and
  // RestoreMidiLinks reads that as links the library does not have.
  midi_links_row_ = row;
  if (!row) return false;
  std::string source;
  row.As<VekDbMidiLink>()->GetSource(source);
  source = vek_from_library(source);
  if (!ReadMidiLinksText(source)) return false;
  loaded_midi_links_text_ = source;
  midi_links_name_ = vek_from_library(midi_links_node.As<VekDbTree>()->GetName());
  midi_links_node_ = midi_links_node;
  PostMidiLinksModify();
  return true;
}

void PrepatchedDocument::OpenPresetAndMidiLinks(const KivDbRowPtr& preset_node,
                                                const KivDbRowPtr& midi_links_node) {
  VekProcessingGuard guard(application_, false);
  if (!synth_) LoadInstrument(KivDbRowPtr());
  if (preset_node) {
    LoadPreset(preset_node);
  } else {
    preset_row_.Reset();
    preset_node_.Reset();
  }
  if (midi_links_node) {
    LoadMidiLinks(midi_links_node);
  } else {
    midi_links_row_.Reset();
    midi_links_node_.Reset();
  }
  // Sent again at the end even though the loaders send their own on success, so that listeners
  // also hear of a null node or a load that failed.
  PostPresetModify(true);
  PostMidiLinksModify();
}

void PrepatchedDocument::RestoreState(const KivDbRowPtr& midi_links_node, const XmlDocument& state,
                                      bool state_has_links) {
  VekProcessingGuard guard(application_, false);
  if (!synth_) LoadInstrument(KivDbRowPtr());
  if (!synth_) return;
  // The links come first because a state without preset text returns early, and its links have to
  // be restored all the same.
  RestoreMidiLinks(midi_links_node, state, state_has_links);
  PostMidiLinksModify();
  if (!state.has_locked_data) return;
  // The state's text was converted from UTF-8 once, when it was read.
  synth_->BeginFlaggedLoad();
  LoadPresetText(state.locked_data, true);
  loaded_preset_text_ = state.locked_data;
  synth_->EndFlaggedLoad();
}

void PrepatchedDocument::RestoreMidiLinks(const KivDbRowPtr& midi_links_node,
                                          const XmlDocument& state, bool state_has_links) {
  if (midi_links_node) {
    LoadMidiLinks(midi_links_node);
  } else {
    midi_links_row_.Reset();
    midi_links_node_.Reset();
  }
  if (!state_has_links) return;
  // The state carries the links it played with (none when it has no text): they win over the
  // library, which may lack them or hold others under that name.
  midi_links_name_ = state.midilink_name;
  std::string library_links;
  // The library's links are written back out of the synth that just loaded them, so the comparison
  // is between two texts from the same writer and not with the row's raw source.
  if (midi_links_row_) WriteMidiLinksText(library_links, false);
  const bool as_in_library = midi_links_row_ && state.midilink_source == library_links;
  if (!as_in_library) ReadMidiLinksText(state.midilink_source);
  // With a row, the links are dirty exactly when the state's text differs from the library's.
  // Without one, any text makes them dirty, and an empty text leaves them clean since there is
  // nothing to save.
  SetMidiLinksDirty(midi_links_row_ ? !as_in_library : !state.midilink_source.empty());
}

// --- Preset text and MIDI-link text ------------------------------------------------------------

bool PrepatchedDocument::LoadPresetText(const std::string& text, bool remember) {
  // The path by which preset text reaches the synth. It clears the dirty flag on success, so
  // callers that restore an edited preset set the flag afterwards; remember also makes the text
  // the one compare returns to.
  if (!synth_) return false;
  VekProcessingGuard guard(application_, true);
  std::istringstream stream(text);
  if (!stream) {
    kiv_warning(nullptr, kSource, __LINE__,
                "Internal reading of the preset has failed. Preset not loaded.");
    return false;
  }
  // What the modules derive from the text is computed in the floating-point mode they run in
  // on the audio thread, so a preset sounds the same whichever thread loaded it.
  int read = 0;
  {
    KivFpuGuard fpu_guard;
    read = synth_->ReadModuleState(kRootModuleId, stream, true);
  }
  if (read == -1) {
    kiv_warning(nullptr, kSource, __LINE__,
                "Internal loading of the preset has failed. Preset not loaded.");
    return false;
  }
  synth_->HoldVoices(kPresetHold);
  SetPresetDirty(false);
  if (remember) saved_preset_text_ = text;
  return true;
}

bool PrepatchedDocument::SavePresetText(std::string& text, bool remember) {
  // Cleared first, so a failure hands back an empty text and not the caller's old one.
  text.clear();
  if (!synth_) return false;
  // Read between blocks: the audio thread changes the synth while it renders.
  VekProcessingGuard guard(application_, true);
  std::ostringstream stream;
  if (synth_->WriteModuleState(kRootModuleId, stream) == -1) {
    kiv_warning(nullptr, kSource, __LINE__,
                "Internal saving of the preset has failed. Preset not saved.");
    return false;
  }
  // With remember the flag is cleared directly, without the message SetPresetDirty would send;
  // without it the flag is untouched.
  preset_dirty_ = preset_dirty_ && !remember;
  text = stream.str();
  if (remember) saved_preset_text_ = text;
  return true;
}

bool PrepatchedDocument::ReadMidiLinksText(const std::string& text) {
  if (!synth_) return false;
  VekProcessingGuard guard(application_, false);
  SetMidiLinksDirty(false);
  // The text replaces the links and does not add to them. Entries the parser delivered are added
  // even if it reports failure, and the result tells the caller about that.
  synth_->ClearMidiLinks();
  std::vector<VekMidiLinkEntry> links;
  const bool read = vek_read_midi_link_text(text, links);
  for (const VekMidiLinkEntry& link : links) {
    synth_->AddMidiLink(GetMidiContext(), link.path, link.parameter_id, link.controller,
                        link.channel, link.minimum, link.maximum);
  }
  return read;
}

void PrepatchedDocument::WriteMidiLinksText(std::string& text, bool clear_dirty) {
  text.clear();
  if (synth_) {
    // Learning and forgetting change the links on the audio thread.
    VekProcessingGuard guard(application_, true);
    std::vector<t_midi_link_export> links;
    synth_->ExportMidiLinks(&links);
    text = vek_write_midi_link_text(links);
  }
  if (clear_dirty) SetMidiLinksDirty(false);
}

bool PrepatchedDocument::CanOverwritePreset() const {
  return preset_row_ && !preset_row_->IsDeleted();
}

bool PrepatchedDocument::CanOverwriteMidiLinks() const {
  return midi_links_row_ && !midi_links_row_->IsDeleted();
}

// --- Programs ----------------------------------------------------------------------------------

bool PrepatchedDocument::KeepsEmptyProgram() const {
  const VekMidiBank* bank = GetBank();
  if (!bank || !plays_empty_program_ || preset_dirty_ || comparing_) return false;
  const VekMidiProgram& program = bank->GetCurrentProgram();
  // An empty default program with key 0 has no preset of its own. While it plays unedited,
  // StoreCurrentProgram leaves it alone, so the default preset's text is not written into it.
  return program.IsEmptyDefault() && program.GetKey() == 0;
}

void PrepatchedDocument::StoreCurrentProgram(bool from_snapshot) {
  VekMidiBank* bank = GetBank();
  if (!bank) return;
  // Done first, because a host change not yet taken would leave the dirty flag down and the old
  // remembered text would be stored instead of what plays.
  TakeValueChanges();
  // A program without a preset stays one while it plays unchanged what such programs play.
  if (KeepsEmptyProgram()) return;
  std::string text;
  bool dirty = false;
  // While comparing, the synth plays the stored preset, so the program gets the edited text that
  // was set aside, marked dirty.
  if (comparing_) {
    text = edited_text_;
    dirty = true;
  } else {
    dirty = preset_dirty_;
    // A clean preset is stored from its remembered text without asking the synth. That text is
    // empty after LoadCurrentProgram matched a library row, and then the synth or the snapshot has
    // to supply it.
    if (dirty || saved_preset_text_.empty()) {
      // A synth that could not be read leaves the program as it was stored last.
      if (from_snapshot) {
        const StateSnapshot snapshot = CopyStateSnapshot();
        if (!snapshot.has_synth_text) return;
        text = snapshot.synth_text;
      } else if (!SavePresetText(text, false)) {
        return;
      }
    } else {
      text = saved_preset_text_;
    }
  }
  VekMidiProgram& program = bank->GetCurrentProgram();
  program.SetData(text);
  program.SetDirty(dirty);
  program.SetName(preset_name_);
  // The row's id and date let LoadCurrentProgram find the preset again; key 0 marks a program
  // without one, and only keys above 0 are looked up.
  if (preset_row_) {
    std::tm date = kiv_no_date();
    preset_row_.As<VekDbPreset>()->GetModificationDate(date);
    program.SetDate(date);
    program.SetKey(preset_row_->GetId());
  } else {
    program.SetDate(vek_program_default_date());
    program.SetKey(0);
  }
}

std::string PrepatchedDocument::EmptyProgramText(const VekMidiProgram& program) const {
  if (instrument_row_) {
    try {
      const KivDbRowPtr preset = instrument_row_.As<VekDbPatch>()->GetDefaultPreset();
      std::string source;
      if (preset) preset.As<VekDbPreset>()->GetSource(source);
      if (!source.empty()) return vek_from_library(source);
    } catch (const std::exception&) {
      // The library could not be read: the program plays its own text.
    }
  }
  return program.GetData();
}

bool PrepatchedDocument::LoadCurrentProgram(bool post, bool ignore_locks) {
  VekMidiBank* bank = GetBank();
  if (!bank) return false;
  // What was changed of the program that played is not this program's.
  if (parameter_set_) parameter_set_->TakeValueChanges();
  // A copy, not a reference: LoadPresetText can clear the dirty flag of the bank's current
  // program, and the flag as it was is needed further down.
  const VekMidiProgram program = bank->GetCurrentProgram();
  // A program nobody gave a preset plays the instrument's default preset.
  const bool empty = program.IsEmptyDefault() && program.GetKey() == 0;
  const std::string text = empty ? EmptyProgramText(program) : program.GetData();
  if (ignore_locks && synth_) synth_->IgnoreLocks();
  const bool loaded = LoadPresetText(text, true);
  if (ignore_locks && synth_) synth_->EnforceLocks();
  if (!loaded) return false;
  plays_empty_program_ = empty;
  preset_name_ = program.GetName();
  preset_row_ = database_ && program.GetKey() > 0
                    ? vek_find_row(database_->Presets(), program.GetKey())
                    : KivDbRowPtr();
  if (preset_row_) {
    std::string name;
    preset_row_.As<VekDbPreset>()->GetName(name);
    // The key alone does not settle it: a row whose name differs from the program's is dropped,
    // and the program then plays as one without a library preset.
    if (vek_from_library(name) != program.GetName()) preset_row_.Reset();
  }
  if (preset_row_) {
    preset_node_ = vek_find_node(database_, VekDbTree::ePreset, preset_row_->GetId());
    // Left empty so that compare fetches the library's version; the program's own text may hold
    // edits. Without a row that text is the only thing to compare with.
    saved_preset_text_.clear();
  } else {
    saved_preset_text_ = text;
    preset_node_.Reset();
  }
  SetPresetDirty(program.IsDirty());
  PostPresetModify(post);
  comparing_ = false;
  Notify(VekEditCompareMsg(false));
  return true;
}

void PrepatchedDocument::ApplyHostChanges(const std::string& lines) {
  if (!synth_ || !parameter_set_) return;
  // At most one line per parameter the set knows of, and a few to spare.
  const size_t limit = parameter_set_->GetDescriptors().size() + 16;
  // Each line holds module id, parameter id and position. "12 3 64" sets parameter 3 of module 12
  // to 64, while "12 3 64 x", a position outside int, or an unknown or non-automatable parameter
  // is skipped. Skipped lines count towards the limit as well: with 177 descriptors at most 193
  // lines are read.
  std::istringstream in(lines);
  std::string line;
  bool applied = false;
  for (size_t count = 0; count < limit && std::getline(in, line); ++count) {
    std::istringstream fields(line);
    VekParameterKey key{};
    long long position = 0;
    std::string rest;
    if (!(fields >> key.module_id >> key.parameter_id >> position) || (fields >> rest)) continue;
    if (position < INT_MIN || position > INT_MAX) continue;
    const auto descriptor = parameter_set_->GetDescriptors().find(key);
    if (descriptor == parameter_set_->GetDescriptors().end() || !descriptor->second.automatable) {
      continue;
    }
    parameter_set_->SetValue(key, static_cast<int>(position));
    applied = true;
  }
  if (!applied) return;
  // Taken in as a state's text is, not as a move a module glides to: the synth reads its own
  // state back, so that the sound starts as it does where the state's text held these values.
  std::string text;
  if (SavePresetText(text, false)) LoadPresetText(text, false);
  // Set last, since reading the text back has just cleared the flag.
  SetPresetDirty(true);
}

void PrepatchedDocument::ForgetUndoHistories(const VekProgramSet& programs) {
  std::vector<KivUndoHistory>& histories = player_state_->undo;
  // Stops at the shorter of the two, so a bank position without a history is passed over. The
  // message goes out even if no history was cleared.
  for (size_t i = 0; i < histories.size() && i < programs.size(); ++i) {
    if (programs.test(i)) histories[i].Clear();
  }
  Notify(VekProgramsReplacedMsg(programs));
}

// --- Names, flags and messages -----------------------------------------------------------------

void PrepatchedDocument::TakeValueChanges() {
  // A host's or a linked controller's change modifies the preset as an edit of the panel does;
  // while comparing, the edited preset is the one kept aside.
  if (parameter_set_ && parameter_set_->TakeValueChanges() && !comparing_) SetPresetDirty(true);
}

void PrepatchedDocument::ToggleCompare() {
  CompareSubject subject(*this);
  prepatched_toggle_compare(subject);
}

void PrepatchedDocument::SetPresetDirty(bool dirty) {
  // Only a real change reaches the bank and the listeners, so repeated calls with the same value
  // cost nothing.
  if (dirty == preset_dirty_) return;
  preset_dirty_ = dirty;
  if (VekMidiBank* bank = GetBank()) bank->SetCurrentProgramDirty(dirty);
  PostPresetDirty();
}

void PrepatchedDocument::SetMidiLinksDirty(bool dirty) {
  if (dirty == midi_links_dirty_) return;
  midi_links_dirty_ = dirty;
  PostMidiLinksDirty();
}

void PrepatchedDocument::SetMidiLinksName(const std::string& name) {
  midi_links_name_ = name;
  // A new name cuts the tie to the library row, so CanOverwriteMidiLinks is false until links are
  // loaded or saved again.
  midi_links_row_.Reset();
  midi_links_node_.Reset();
  PostMidiLinksModify();
  if (midi_links_dirty_) PostMidiLinksDirty();
}

void PrepatchedDocument::RenamePreset(const std::string& name, bool detach) {
  preset_name_ = name;
  if (VekMidiBank* bank = GetBank()) bank->SetCurrentProgramName(name);
  if (detach) {
    preset_row_.Reset();
    preset_node_.Reset();
    if (!comparing_) preset_dirty_ = true;
    // The text is written straight into saved_preset_text_, making the current sound the one
    // compare returns to, while remember stays false so that the dirty flag set above survives.
    SavePresetText(saved_preset_text_, false);
    PostPresetDirty();
  }
  PostPresetModify(false);
}

void PrepatchedDocument::PostPresetDirty() { Notify(PrepatchedPresetDirtyMsg(preset_dirty_)); }

void PrepatchedDocument::PostMidiLinksDirty() {
  Notify(PrepatchedMidiLinksDirtyMsg(midi_links_dirty_));
}

void PrepatchedDocument::PostPresetModify(bool new_preset) {
  Notify(PrepatchedPresetModifyMsg(GetPresetName(), preset_dirty_, new_preset));
}

void PrepatchedDocument::PostMidiLinksModify() {
  Notify(PrepatchedMidiLinksModifyMsg(GetMidiLinksName(), midi_links_dirty_));
}

// --- The state hosts keep ----------------------------------------------------------------------

void PrepatchedDocument::TakeQueuedChanges() {
  // Counted before the synth takes its queue. A change arriving in between is in the synth yet
  // counts as later, so it is written a second time with the state and not lost.
  queued_taken_ = parameter_set_ ? parameter_set_->GetQueuedChangeCount() : 0;
  if (synth_) synth_->TakeQueuedMessages();
}

void PrepatchedDocument::KeepStateSnapshot() {
  if (parameter_set_) parameter_set_->TakeSynthValues();
  StateSnapshot taken;
  // The count comes from TakeQueuedChanges, which has to run before this so that number and synth
  // content belong together.
  taken.queued_count = queued_taken_;
  if (synth_) {
    taken.has_synth = true;
    std::ostringstream state;
    // A failed write leaves has_synth_text false. StoreCurrentProgram then keeps the program as it
    // was, and the state is written without preset text.
    if (synth_->WriteModuleState(kRootModuleId, state) != -1) {
      taken.has_synth_text = true;
      taken.synth_text = state.str();
    }
    std::vector<t_midi_link_export> links;
    synth_->ExportMidiLinks(&links);
    taken.links_text = vek_write_midi_link_text(links);
  }
  // Locked only for the move: the slow writing above is finished by then, so a reader waits
  // briefly and sees either the old snapshot or the whole new one.
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  snapshot_ = std::move(taken);
}

PrepatchedDocument::StateSnapshot PrepatchedDocument::CopyStateSnapshot() const {
  std::lock_guard<std::mutex> lock(snapshot_mutex_);
  return snapshot_;
}

void PrepatchedDocument::WriteDocumentElement(std::ostream& out) {
  // Never the synth itself: the audio thread renders it meanwhile.
  const StateSnapshot snapshot = CopyStateSnapshot();
  if (!snapshot.has_synth) return;
  // The lines hold pointers to the snapshot, the changes and a member, so they are valid only
  // within this call and are written out before it returns.
  VekDocumentStateLines lines;
  lines.midilink_node = &midi_links_node_;
  lines.midilink_name = midi_links_name_;
  // The links travel with the state, so that it plays the same where the library lacks them.
  if (!snapshot.links_text.empty()) lines.midilink_source = &snapshot.links_text;
  if (snapshot.has_synth_text) lines.locked_data = &snapshot.synth_text;
  // What the host set since and the synth has not shown the snapshot yet.
  std::vector<VekQueuedChange> changes;
  // If the snapshot was taken at a count of 10 and the host has queued three changes since, those
  // three are listed beside the preset text, which does not contain them yet.
  if (parameter_set_) parameter_set_->GetChangesQueuedAfter(snapshot.queued_count, &changes);
  if (!changes.empty()) lines.host_changes = &changes;
  vek_write_document_element(out, lines);
}
