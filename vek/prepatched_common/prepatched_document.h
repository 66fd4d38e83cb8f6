#pragma once
// The document of a fixed-architecture instrument: its single patch (id 1) is built in code by
// the synth, so a document holds one instrument and the preset and MIDI link map loaded into it.
// It tracks whether the preset and the links were modified since they were loaded, switches
// between the edited and the stored preset, carries its state into and out of the program
// bank's current program, and rebuilds its synth for a new polyphony or sample rate without
// losing the user's edits. The instrument's document supplies the synth and its automation
// table (CreateSynth, BuildAutomationParameters).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/core/kiv_undo_handler.h"
#include "vek/prepatched_common/prepatched_edit_compare.h"
#include "vek/synth_document.h"

class VekMidiBank;
class VekMidiProgram;

// The player's state kept while the player is destroyed: one undo history per program, the
// scroll position and the panel shown. The document creates and destroys it; the UI fills it.
struct PrepatchedPlayerState {
  static constexpr int kProgramCount = 128;
  PrepatchedPlayerState() : undo(kProgramCount) {}
  std::vector<KivUndoHistory> undo;
  int scroll_x = 0;
  int scroll_y = 0;
  int panel = 0;
};

class PrepatchedDocument : public SynthDocument {
 public:
  static constexpr int kMinVoices = 1;
  static constexpr int kMaxVoices = 32;

  PrepatchedDocument();
  ~PrepatchedDocument() override;

  // The polyphony: 32 in the plug-in forms (and without an application), the registry's in the
  // standalone form.
  bool Init(Vek* application, CMidiInputPortManager* midi_ports, CTypeRepository* type_repository,
            int sample_rate, VekDb* database, VekParameterSet* parameter_set,
            CSyncInputPort* sync_port) override;
  // Keeps the synth's state as the library's last preset text, then lets the synth go; with
  // processing suspended.
  void Close() override;
  // The polyphony (standalone form) and the synth's state as the library's last preset text;
  // with processing suspended.
  void SaveSettings() override;
  bool Process(intptr_t first_argument, int frame_count, float** outputs) override;
  // Rebuilds the synth with the new voice count, keeping its state, links and flags.
  bool SetPolyphony(int voices) override;
  int GetPolyphony() const override { return polyphony_; }
  void SetSampleRate(int sample_rate, bool rebuild) override;
  void WriteDocumentElement(std::ostream& out) override;
  void TakeQueuedChanges() override;
  void KeepStateSnapshot() override;
  void OpenPresetAndMidiLinks(const KivDbRowPtr& preset_node,
                              const KivDbRowPtr& midi_links_node) override;
  void RestoreState(const KivDbRowPtr& midi_links_node, const XmlDocument& state,
                    bool state_has_links) override;
  // Lines for parameters of the parameter set only; the preset counts as modified when any
  // applied.
  void ApplyHostChanges(const std::string& lines) override;
  int GetInstrumentId() const override;
  // Always patch 1 with the given node (or the library's instrument node of patch 1).
  bool LoadInstrument(const KivDbRowPtr& instrument_node) override;
  bool LoadMidiLinks(const KivDbRowPtr& midi_links_node) override;
  bool LoadPreset(const KivDbRowPtr& preset_node) override;
  bool LoadCurrentProgram(bool post, bool ignore_locks = false) override;
  void StoreCurrentProgram(bool from_snapshot) override;
  void ForgetUndoHistories(const VekProgramSet& programs) override;
  void ToggleCompare() override;
  bool IsPresetDirty() const override { return preset_dirty_; }
  bool IsMidiLinksDirty() const override { return midi_links_dirty_; }
  void SetPresetDirty(bool dirty) override;
  void SetMidiLinksDirty(bool dirty) override;
  bool HasNoInstrument() const override { return !instrument_row_; }
  void SetMidiLinksName(const std::string& name) override;
  void RenamePreset(const std::string& name, bool detach) override;

  KivDbRowPtr GetInstrumentRow() const override { return instrument_row_; }
  KivDbRowPtr GetInstrumentTreeRow() const override { return instrument_node_; }
  KivDbRowPtr GetPresetRow() const override { return preset_row_; }
  KivDbRowPtr GetPresetTreeRow() const override { return preset_node_; }
  KivDbRowPtr GetMidiLinksRow() const override { return midi_links_row_; }
  KivDbRowPtr GetMidiLinksTreeRow() const override { return midi_links_node_; }

  // The synth's state from preset text: fades the new sound in. False after a warning when the
  // text cannot be read; with remember the text becomes the stored preset to compare with.
  bool LoadPresetText(const std::string& text, bool remember);
  // The synth's state as preset text; with remember it becomes the stored preset and the
  // preset counts as saved.
  bool SavePresetText(std::string& text, bool remember);
  // Replaces the synth's MIDI links by those of the text; links are checked before they reach
  // the synth. False at the first fault (the links before it stay).
  bool ReadMidiLinksText(const std::string& text);
  // The synth's MIDI links as text; with clear_dirty they count as saved.
  void WriteMidiLinksText(std::string& text, bool clear_dirty);
  // The preset (or link map) text was just stored as this row and tree node of the library: the
  // document now names it, holds it as the loaded text and counts it as saved.
  void AdoptSavedPreset(const KivDbRowPtr& row, const KivDbRowPtr& node, const std::string& text);
  void AdoptSavedMidiLinks(const KivDbRowPtr& row, const KivDbRowPtr& node,
                           const std::string& text);
  // The preset or link map row exists and is not deleted: it can be overwritten.
  bool CanOverwritePreset() const;
  bool CanOverwriteMidiLinks() const;

  // Builds the synth anew from its defaults, then puts back the preset and links it had.
  bool RebuildSynth();
  // Builds a synth for the current polyphony and rate with the current state, links and flags,
  // and swaps it in only when that succeeded; otherwise the old synth plays on.
  bool RebuildSynthKeepingEdits();

  void PostPresetDirty();
  void PostMidiLinksDirty();
  void PostPresetModify(bool new_preset);
  void PostMidiLinksModify();

  PrepatchedPlayerState& GetSavedPlayerState() { return *player_state_; }
  const std::string& GetLoadedPresetText() const { return loaded_preset_text_; }
  const std::string& GetLoadedMidiLinksText() const { return loaded_midi_links_text_; }
  const std::string& GetSavedPresetText() const { return saved_preset_text_; }

 protected:
  // A new synth of the instrument, initialised for the sample rate, the MIDI context and the
  // document's polyphony; null (after a warning) when it cannot be made. Nothing of a synth that
  // failed is left behind.
  virtual std::unique_ptr<Synth> CreateSynth(intptr_t first_argument, int sample_rate,
                                             MidiContext* context) = 0;
  // Registers the instrument's host parameters (once per document).
  virtual void BuildAutomationParameters() = 0;
  // The synth becomes the document's and the parameter set's; the instrument document also
  // lets it observe the document.
  virtual void InstallSynth(std::unique_ptr<Synth> synth);
  // Takes the synth away from the document and the parameter set (processing suspended).
  std::unique_ptr<Synth> DetachSynth();
  // Releases and deletes the synth.
  void DeleteSynth();

 private:
  // What edit and compare sees of the document.
  class CompareSubject;

  // A new synth with its defaults: the library's last locked layer, the default program, every
  // parameter announced, and the document's polyphony.
  bool CreateSynthWithDefaults(int sample_rate, MidiContext* context);
  VekMidiBank* GetBank() const;
  // Tells the views that the synth was made anew (VekSynthReplacedMsg).
  void AnnounceNewSynth();
  // The MIDI links of a state: the row's; a state that carries its links has them win.
  void RestoreMidiLinks(const KivDbRowPtr& midi_links_node, const XmlDocument& state,
                        bool state_has_links);
  // What a program without a preset plays: the instrument's default preset in the library, else
  // the program's own text.
  std::string EmptyProgramText(const VekMidiProgram& program) const;
  // Whether the bank's current program is one without a preset, played unchanged.
  bool KeepsEmptyProgram() const;
  // The values a host or a linked controller changed since the program was loaded mark the
  // preset modified.
  void TakeValueChanges();

  // What the saved state reads of the synth, kept at the end of each suspension.
  struct StateSnapshot {
    bool has_synth = false;
    bool has_synth_text = false;
    std::string synth_text;     // also the current program's text while the preset is modified
    std::string links_text;
    uint64_t queued_count = 0;  // the host's changes queued up to this count are in it
  };
  StateSnapshot CopyStateSnapshot() const;

  std::string loaded_preset_text_;
  std::string loaded_midi_links_text_;
  KivDbRowPtr instrument_row_;
  KivDbRowPtr instrument_node_;
  KivDbRowPtr preset_row_;
  KivDbRowPtr preset_node_;
  KivDbRowPtr midi_links_row_;
  KivDbRowPtr midi_links_node_;
  std::string edited_text_;
  std::string saved_preset_text_;
  bool preset_dirty_ = false;
  bool midi_links_dirty_ = false;
  std::unique_ptr<PrepatchedPlayerState> player_state_;
  int polyphony_ = 4;
  // The current program has no preset and plays the instrument's default preset.
  bool plays_empty_program_ = false;
  // The host's queued changes up to this count were in the queue the synth last took.
  uint64_t queued_taken_ = 0;
  mutable std::mutex snapshot_mutex_;
  StateSnapshot snapshot_;
};
