#pragma once
// A document: one open instrument with the synth that plays it, and the library rows it was
// loaded from. The application owns its documents and calls them through this class; the
// prepatched document (prepatched_common/) fills in the instrument's loading, its presets,
// programs and MIDI links, and the instrument document supplies its synth.
//
// Everything but Process runs on the GUI thread. Whatever deletes, replaces or reads text into
// the synth, or edits its MIDI links, does so with processing suspended (VekProcessingGuard), so
// the audio callback never sees a synth being changed.

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "kiv/core/kiv_msg.h"
#include "library/kiv_db_row.h"
#include "modular/midi_links.h"
#include "vek/vek_midi_bank.h"

class CMidiInputPortManager;
class CSyncInputPort;
class CTypeRepository;
class Synth;
class Vek;
class VekDb;
class VekParameterSet;
class XmlDocument;
struct MidiContext;
struct t_module;

// A parameter's display name and help in the type repository.
struct VekParameterInfo {
  int id = 0;
  std::string name;
  std::string help;
};

// One MIDI link as the MIDI links dialog lists it.
struct VekMidiLinkInfo {
  t_midi_link_export link;
  std::string type_display_name;  // the module type's display name, else its name
};

class SynthDocument : public KivSubject {
 public:
  SynthDocument();
  ~SynthDocument() override;

  // Binds the document to its application and the application's services; the document owns
  // the parameter set from here on. True.
  virtual bool Init(Vek* application, CMidiInputPortManager* midi_ports,
                    CTypeRepository* type_repository, int sample_rate, VekDb* database,
                    VekParameterSet* parameter_set, CSyncInputPort* sync_port);
  // Lets go of the synth; the owner then deletes the document (with its parameter set).
  virtual void Close();
  // Writes what the program keeps of the document for its next run (nothing here).
  virtual void SaveSettings() {}
  // Audio thread: renders one block into the two output channels. False when it failed.
  virtual bool Process(intptr_t first_argument, int frame_count, float** outputs);
  // 1..32 voices; other values change nothing and answer false.
  virtual bool SetPolyphony(int voices) { return false; }
  virtual int GetPolyphony() const { return 0; }
  // The new rate; the synth is made again for it only with rebuild.
  virtual void SetSampleRate(int sample_rate, bool rebuild) { sample_rate_ = sample_rate; }
  // The document element of the state that hosts keep (nothing without a synth), written from
  // the snapshot below: any thread may write it while the audio thread renders.
  virtual void WriteDocumentElement(std::ostream& out) {}
  // The state a host may ask for at any moment. Processing suspended, the GUI side first hands
  // the synth what was queued for it (so that whatever reads the synth meanwhile reads every
  // change a host made) and, when it is done, keeps a copy of what the saved state reads of the
  // synth. The caller holds the realtime gate; neither suspends processing itself.
  virtual void TakeQueuedChanges() {}
  virtual void KeepStateSnapshot() {}
  // Loads the rows (null ones are left empty), loading the default instrument first when none
  // is loaded.
  virtual void OpenPresetAndMidiLinks(const KivDbRowPtr& preset_node,
                                      const KivDbRowPtr& midi_links_node) {}
  // Applies a document element of a host's state: the MIDI links of the row and the synth's
  // locked layer. A state that carries its links (states written since they do) has its own
  // links win over the row's.
  virtual void RestoreState(const KivDbRowPtr& midi_links_node, const XmlDocument& state,
                            bool state_has_links) {}
  // Applies the changes a state carried that a host had made and its synth had not taken when
  // the state was written ("module parameter position" lines), processing suspended.
  virtual void ApplyHostChanges(const std::string& lines) {}
  virtual int GetInstrumentId() const { return 0; }
  virtual bool LoadInstrument(const KivDbRowPtr& instrument_node) { return false; }
  virtual bool LoadMidiLinks(const KivDbRowPtr& midi_links_node) { return false; }
  virtual bool LoadPreset(const KivDbRowPtr& preset_node) { return false; }
  // The program bank's current program into the synth.
  virtual bool LoadCurrentProgram(bool post, bool ignore_locks = false) { return false; }
  // The synth's state into the program bank's current program: read from the synth (processing
  // suspended), or with from_snapshot from the copy the last suspension kept. What a host or a
  // linked controller changed counts as an edit; a synth that cannot be read stores nothing.
  virtual void StoreCurrentProgram(bool from_snapshot) {}
  // The programs were replaced: the undo histories the document keeps for them, and those of an
  // open panel (told with VekProgramsReplacedMsg), are forgotten.
  virtual void ForgetUndoHistories(const VekProgramSet& programs) {}
  // Switches between the edited and the stored preset.
  virtual void ToggleCompare() {}
  bool IsComparing() const { return comparing_; }
  virtual bool IsPresetDirty() const { return false; }
  virtual bool IsMidiLinksDirty() const { return false; }
  virtual void SetPresetDirty(bool dirty) {}
  virtual void SetMidiLinksDirty(bool dirty) {}
  virtual bool HasNoInstrument() const { return true; }
  // A document without an instrument.
  bool IsBlank() const { return HasNoInstrument(); }
  virtual void RenamePreset(const std::string& name, bool detach) {}

  // The library rows the document was loaded from (null when none).
  virtual KivDbRowPtr GetInstrumentRow() const { return KivDbRowPtr(); }
  virtual KivDbRowPtr GetInstrumentTreeRow() const { return KivDbRowPtr(); }
  virtual KivDbRowPtr GetPresetRow() const { return KivDbRowPtr(); }
  virtual KivDbRowPtr GetPresetTreeRow() const { return KivDbRowPtr(); }
  virtual KivDbRowPtr GetMidiLinksRow() const { return KivDbRowPtr(); }
  virtual KivDbRowPtr GetMidiLinksTreeRow() const { return KivDbRowPtr(); }

  // Names: the row's when there is a row, else the document's own.
  std::string GetInstrumentName() const;
  std::string GetPresetName() const;
  std::string GetMidiLinksName() const;
  void SetName(const std::string& name) { name_ = name; }
  void SetPresetName(const std::string& name) { preset_name_ = name; }
  virtual void SetMidiLinksName(const std::string& name) { midi_links_name_ = name; }

  // MIDI-link editing, with processing suspended; nothing without a synth. Channels 1..17
  // (17 omni), controllers 0..129 and finite ranges only: anything else changes nothing and
  // answers false. Each marks the MIDI links modified.
  bool AddMidiLink(const std::vector<std::string>& path, int parameter_id, int controller,
                   int channel, float minimum, float maximum);
  bool ChangeMidiLink(const std::vector<std::string>& path, int old_parameter_id, int old_channel,
                      int old_controller, int new_parameter_id, int new_channel, int new_controller,
                      float minimum, float maximum);
  bool RemoveMidiLink(const std::vector<std::string>& path, int parameter_id, int channel,
                      int controller);
  void StartMidiLearn();
  void StartMidiForget();
  // Whether the current parameter has a MIDI link (read between two blocks: learning and
  // forgetting change the links on the audio thread).
  bool IsCurrentParameterLinked() const;
  void SetMidiLinkMinimum();
  void SetMidiLinkMaximum();
  void SetCurrentParameter(int module_id, int parameter_id);
  // Every link of the synth, by channel, controller and list order.
  void CollectMidiLinks(std::vector<VekMidiLinkInfo>& links) const;

  // The type's description of the parameter (false when the type or the parameter is unknown).
  bool FindParameterInfo(const std::string& type_name, int parameter_id,
                         VekParameterInfo& info) const;
  // "Instance - Instance : Parameter" for a parameter of a module, the host name when the
  // parameter set knows one, "N/A" otherwise.
  std::string GetParameterLabel(const t_module* module, int parameter_id) const;

  Vek* GetApplication() const { return application_; }
  Synth* GetSynth() const { return synth_.get(); }
  VekParameterSet* GetParameterSet() const { return parameter_set_.get(); }
  MidiContext* GetMidiContext() const;
  CSyncInputPort* GetSyncInputPort() const { return sync_port_; }
  CTypeRepository* GetTypeRepository() const { return type_repository_; }
  VekDb* GetDatabase() const { return database_; }
  int GetSampleRate() const { return sample_rate_; }

  // The seed of the synths made from now on: the clock's by default; a fixed one makes renders
  // repeat (tests and render tools).
  void SetSynthSeed(uint32_t seed);
  uint32_t NextSynthSeed() const;

 protected:
  bool comparing_ = false;
  Vek* application_ = nullptr;
  CMidiInputPortManager* midi_ports_ = nullptr;
  CTypeRepository* type_repository_ = nullptr;
  int sample_rate_ = 44100;
  VekDb* database_ = nullptr;
  std::unique_ptr<VekParameterSet> parameter_set_;
  CSyncInputPort* sync_port_ = nullptr;
  std::unique_ptr<Synth> synth_;
  std::string name_ = "Untitled";
  std::string preset_name_ = "Untitled Preset";
  std::string midi_links_name_ = "Untitled Midi Links";

 private:
  bool has_fixed_seed_ = false;
  uint32_t fixed_seed_ = 0;
};
