#pragma once
// The application object: one per plug-in instance or standalone process, owned by the host
// form's object. It ties together what is neither user interface nor host glue: the module type
// repository, the audio, MIDI and sync ports, the library database, the open documents with the
// current one, and the realtime gate that keeps the GUI thread's changes away from the audio
// callback.
//
// Everything runs on the GUI thread except ProcessAudio (the audio thread) and what ports
// deliver from their own threads. A change that touches a document, a synth, the ports or the
// MIDI context holds processing suspended (VekProcessingGuard): the callback then renders
// silence and never waits.
//
// A plug-in's host calls from other threads too: every change to the documents, the program
// bank, the synth and the undo histories that the window's code or a VST host's call makes is
// made holding the order lock (GetOrderLock), and the window hears of changes made on other
// threads on its own thread (kiv_order_lock.h). The DXi form's stream calls hold only its own
// state lock.
//
// Each host form derives its own class and supplies the operations that make host objects.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/core/kiv_msg.h"
#include "kiv/core/kiv_order_lock.h"
#include "kiv/core/kiv_realtime_gate.h"
#include "modular/type_repository.h"
#include "vek/audio_port_manager/audio_port_manager.h"
#include "vek/audio_port_manager/midi_input_port_manager.h"
#include "vek/audio_port_manager/port_notify.h"
#include "vek/vek_gain_ramp.h"
#include "vek/vek_midi_bank.h"

class CCategory;
class CPortFactory;
class KivCompressedBuffer;
class KivDbRowPtr;
class CSyncInputPort;
class SynthDocument;
class VekDb;
class VekLegacyBank;
class VekMidiBank;
class VekParameterSet;
class VekPendingProgramChanges;
class VekXmlStateParser;
class XmlDocument;
struct KivStopwatch;

// What the editor window keeps of its library browser between two openings: the tree's scroll
// position and the browser's width.
struct VekBrowserViewState {
  bool kept = false;
  int scroll_x = 0;
  int scroll_y = 0;
  int width = 0;
};

class Vek : public KivObserver {
 public:
  // The current mode (the window offers some commands only in player mode).
  static constexpr int kBuilderMode = 0;
  static constexpr int kPlayerMode = 1;

  // The plug-in forms pass true, the standalone form false.
  explicit Vek(bool plug_in);
  ~Vek() override;

  // Requests of the player: edit/compare, polyphony and MIDI channel changes.
  void OnMessage(const KivMsg& message) override;

  // Start-up, with processing suspended: the module types, the ports, the MIDI channel, the
  // user's library (installed from the shipped one on a first run, or restored when the user
  // asked for it) and its module folder. False, after an error report, when it stopped early;
  // the host then stops too, and still calls Shutdown.
  virtual bool Start();
  // Releases the documents first (they use the ports, the MIDI context and the library), then
  // the ports and the MIDI context, the library last; saves the settings. Tolerates a start that
  // stopped half-way; afterwards only the destructor may run.
  virtual void Shutdown();
  // Writes what the program keeps for its next run as it stands, without closing anything (the
  // session may end with the program open): the MIDI ports, channel and omni mode (in the
  // standalone form), the current document's settings and last preset; then the registry.
  void SaveSettings();
  // The audio callback, on the audio thread: renders one block of frame_count samples into the
  // two output channels. False when there was no current document or it failed (the block is
  // then silence).
  virtual bool ProcessAudio(intptr_t first_argument, int frame_count, float** outputs);
  // Carries a notification from the audio thread to the GUI thread; must not block.
  virtual bool PostMidiPortNotify(const MidiPortNotify& notify) = 0;
  virtual CPortFactory* CreatePortFactory() = 0;
  virtual SynthDocument* CreateDocument() = 0;
  virtual VekParameterSet* CreateParameterSet() = 0;

  // The lock that puts every change in one order: the application's own here; a plug-in form
  // answers its effect's, which the host's calls take.
  virtual KivOrderLock& GetOrderLock() { return order_lock_; }
  // A document swaps the synth that the host's parameter calls read (which take no lock: the
  // audio thread makes them): a plug-in form holds them off meanwhile, once those in progress
  // have left. Nested; nothing here.
  virtual void HoldParameterCallsOff() {}
  virtual void LetParameterCallsIn() {}

  // The callbacks handed to the port managers; user is the Vek.
  static int OnAudioPortNotify(AudioPortNotify* notify, void* user);
  static int RenderCallback(intptr_t first_argument, int frame_count, float** outputs,
                            void* user);
  static bool MidiPortNotifyCallback(MidiPortNotify* notify, void* user);

  // GUI thread: the host's timer runs the ports' pending requests through OnAudioPortNotify.
  void DeliverAudioPortNotifications();
  // The output port takes the new rate, then the documents follow it; a rate of 0 or below only
  // answers the port's request. Nothing without an output port.
  void OnSampleRateChanged(int sample_rate);
  // GUI thread: every document whose rate is not the output port's learns the port's rate (only
  // the current one rebuilds its synth now, the others when they become current). Nothing
  // without an output port.
  void FollowOutputSampleRate();
  // A request of the output port that the application refuses counts as answered.
  void AnswerRefusedRequest();

  // Whether the library's module folder holds something (false while Shift and Control are
  // held, so that the user can have it registered again).
  bool IsLibraryPopulated();
  // Fills the module folder from the type repository anew, in one unit of work.
  void RegisterInstruments();

  // May be nested; returns once no audio callback is inside the gate.
  void SuspendProcessing();
  // Ends one level; with ramp, what was sounding when processing was suspended fades back in
  // over 1/16 s (from silence nothing fades). Without, it plays on as it was, unless a block came
  // while processing was suspended: that block faded the sound out, so it fades back in all the
  // same. Nothing when processing is not suspended. The last level keeps the current document's
  // state snapshot.
  void ResumeProcessing(bool ramp);
  // All notes off at the start of the next block that renders.
  void RequestAllNotesOff();
  // GUI thread (the window's timer): when MIDI reached the synth since the last call, sends
  // VekMidiReceivedMsg on the MIDI activity subject; answers whether it did.
  bool PollMidiActivity();
  // The audio callback's load in percent of the block's real-time duration, 0..100.
  float GetCpuUsage() const { return cpu_usage_.load(std::memory_order_relaxed); }

  // The document at the current position; null when there is none.
  SynthDocument* GetCurrentDocument() const;
  bool HasNoCurrentDocument() const { return current_document_ == documents_.end(); }
  // The open documents in list order.
  std::vector<SynthDocument*> GetDocuments() const {
    std::vector<SynthDocument*> documents;
    for (const auto& document : documents_) documents.push_back(document.get());
    return documents;
  }
  VekBrowserViewState& GetBrowserViewState() { return browser_view_state_; }

  // --- Documents and programs (GUI thread) ------------------------------------------------------

  // A usable document: the blank start document while it may be reused, else a new one of the
  // host's kind, initialised and appended. Null after the warning "Could not create a new
  // document." when the host cannot make one.
  SynthDocument* AddDocument();
  // The first document of the instance, with the default instrument unless skip_default.
  bool OpenInitialDocument(bool skip_default);
  // Makes the document of the instrument current, making it when no document holds it.
  bool OpenInstrument(const KivDbRowPtr& instrument_node, bool unused,
                      bool load_default_midi_links);
  // Makes current the document of the instrument above a preset or MIDI-link node.
  bool OpenInstrumentOfItem(const KivDbRowPtr& node);
  void OpenPreset(const KivDbRowPtr& preset_node, bool open_instrument, int mode);
  void OpenMidiLinks(const KivDbRowPtr& midi_links_node, bool open_instrument);
  void OpenPerformance(const KivDbRowPtr& performance_node);
  // Closes and deletes the current document (storing its state into the current program first
  // with store_program). Without store_program the last document is replaced by a blank one.
  void CloseCurrentDocument(bool store_program);
  // The next document in the list becomes current (false with fewer than two).
  bool SelectNextDocument();
  bool IsCurrentDocumentBlank() const;
  // Program number 1..128 of the bank; false outside.
  bool SelectProgram(int number);
  // A program change from MIDI (on the GUI thread), the host or the commands: channel 0..15,
  // program 0-based. The new program fades in.
  virtual void OnProgramChange(int channel, int program);
  // The program changes among the notifications the audio thread queued, in order (the others
  // are dropped): those queued when the call began, so that MIDI that never pauses cannot hold
  // the caller for ever. The caller is the queue's one reader. Answers how many it applied. The
  // MIDI input then lets the MIDI after them go on.
  int ApplyProgramChanges(KivInterruptSafeQueue<MidiPortNotify>& notifications);
  // Takes every pending program change and applies the last one this instrument takes (on its
  // MIDI channel, or on any in omni mode); the others are dropped. The caller is the one reader,
  // and calls it on every tick (the MIDI after a change goes on at the tick that applied it, or
  // at the latest the next one). Answers whether it applied one.
  bool ApplyPendingProgramChange(VekPendingProgramChanges& pending);
  // Whether a program change on the MIDI channel (0..15) is for this instrument.
  bool TakesProgramChangesOn(int channel) const;
  void SelectNextPreset();
  void SelectPreviousPreset();
  // Puts the preset into the current program and loads it.
  virtual void LoadRowIntoCurrentProgram(const KivDbRowPtr& preset_node, bool unused);
  // The current program as the current document plays it (read between two blocks, the sound
  // playing on) over program number 1..128, whose undo histories are forgotten; false outside.
  bool CopyCurrentProgram(int number);
  // The tree node at the path of names below the root (names compared without case); null when
  // a name is missing.
  KivDbRowPtr FindTreeRowByPath(const std::vector<std::string>& names);
  VekMidiBank* GetMidiBank() const { return bank_.get(); }

  // --- The state hosts keep (GUI thread) --------------------------------------------------------

  // The vek-state document (version 3) of the current document, with the program bank and the
  // links it plays, so that a project comes back sounding as it was saved.
  void WriteState(std::ostream& out);
  // The state text compressed into the buffer ("KIVZ" form); the buffer keeps it until its next
  // use. False when it could not be made.
  bool GetStateChunk(KivCompressedBuffer& buffer, bool unused);
  // A state a host hands back: compressed, plain text or a legacy text bank. A chunk that does
  // not read whole changes nothing. The caller holds processing suspended for the whole call.
  void SetStateChunk(const void* data, int size);
  // Applies a parsed state of version 1, 2 or 3.
  void ApplyState(const VekXmlStateParser& state);
  // Opens the instrument, preset and MIDI links a parsed document names.
  void ApplyDocumentState(const XmlDocument& document);
  // Fills program number (1..128) from a parsed document's preset.
  void SetProgramFromState(const XmlDocument& document, int number);
  // A whole legacy bank into the program bank (every program reset first), then the current
  // program is loaded again.
  void ApplyLegacyBank(const VekLegacyBank& bank);

  CTypeRepository& GetTypeRepository() { return type_repository_; }
  CPortFactory* GetPortFactory() const { return port_factory_.get(); }
  AudioPortManager& GetAudioPortManager() { return audio_ports_; }
  CMidiInputPortManager& GetMidiInputPortManager() { return midi_ports_; }
  MidiContext* GetMidiContext() const { return midi_ports_.GetMidiContext(); }
  CSyncInputPort* GetSyncInputPort() const { return sync_port_.get(); }
  VekDb* GetDatabase() const { return database_.get(); }
  bool IsPlugIn() const { return plug_in_; }
  int GetCurrentMode() const { return current_mode_; }
  void SetCurrentMode(int mode) { current_mode_ = mode; }
  int GetMidiChannel() const { return midi_channel_; }
  bool GetOmni() const { return omni_; }
  // The output port's current sample rate; 44100 without a port.
  int GetOutputSampleRate() const;
  // Where the document messages are posted; windows and document UIs attach to it.
  KivSubject& GetDocumentSubject() { return document_subject_; }
  KivSubject& GetMidiActivitySubject() { return midi_activity_; }

 protected:
  // The ports part of Start (the factory, the MIDI input manager with the MIDI channel, the sync
  // port, the audio output); false after an error report.
  bool StartPorts();
  // The microseconds since the callback started its stopwatch.
  virtual double MeasureBlockMicroseconds() const;
  // Whether the user holds the keys that ask for the module folder to be registered again.
  virtual bool AreRegistrationKeysDown() const;

  // The owned documents in creation order, and the current one (end: none). Changed on the GUI
  // thread with processing suspended only: the audio callback reads them.
  std::list<std::unique_ptr<SynthDocument>> documents_;
  std::list<std::unique_ptr<SynthDocument>>::iterator current_document_;
  bool start_document_reusable_ = true;

 private:
  void OpenLibrary();
  // Restores the factory library when that was asked for: the text of the box that tells the
  // user how it went (empty when nothing was asked).
  std::string RestoreFactoryLibrary(const std::string& path);
  void OpenLibraryFile(const std::string& path);
  void RegisterInstrumentType(CCategory& category, int parent_id);
  void SetMidiChannelAndOmni(int channel, bool omni);
  // The standalone form read its MIDI ports, channel and omni mode at start: they are written
  // back (to the registry's cache).
  void SaveMidiSettings();
  void CloseDocuments();
  // Documents: the current one changes (all notes off, observers told); one is removed and
  // deleted.
  void MakeCurrent(std::list<std::unique_ptr<SynthDocument>>::iterator document);
  void RemoveDocument(SynthDocument* document);
  // Deletes a closed document once the window's views have heard that it closed: on the
  // window's thread after that news when another thread closed it, else at once.
  void DisposeDocument(std::unique_ptr<SynthDocument> document);
  // The chunk's form read and applied (SetStateChunk's work).
  void ApplyStateChunk(const void* data, int size);
  // Every document forgets the undo histories of the programs (they were replaced).
  void ForgetUndoHistories(const VekProgramSet& programs);
  // A blank document becomes current, reusable as the start document (mode builder).
  void OpenBlankStartDocument();
  std::list<std::unique_ptr<SynthDocument>>::iterator FindDocument(SynthDocument* document);
  // The instrument node at or above the node; null for a module, sub-patch or root on the way.
  KivDbRowPtr FindInstrumentAbove(const KivDbRowPtr& node);
  void CloseLibrary();

  // The audio callback's steps.
  bool RenderBlock(intptr_t first_argument, int frame_count, float** outputs);
  void RenderSilence(int frame_count, float** outputs);
  // The output fades in from silence over 1/16 s.
  void StartRamp();
  void ApplyRamp(int frame_count, float** outputs);
  void MeasureLoad(int frame_count);
  // The end of a suspension: the current document keeps what its saved state reads.
  void KeepStateSnapshot();

  const bool plug_in_;
  // Declared before the documents: news that still hold a closed document go last.
  KivOrderLock order_lock_;
  int current_mode_ = kPlayerMode;
  VekBrowserViewState browser_view_state_;
  int midi_channel_ = 1;
  bool omni_ = true;
  // The standalone form read its MIDI ports and channel at start, so it stores them at the end.
  bool midi_settings_read_ = false;

  KivSubject document_subject_;
  CTypeRepository type_repository_;
  std::unique_ptr<CPortFactory> port_factory_;
  AudioPortManager audio_ports_;
  CMidiInputPortManager midi_ports_;
  std::unique_ptr<CSyncInputPort> sync_port_;
  std::unique_ptr<VekDb> database_;
  std::string database_path_;  // of the open library, empty while none is open
  std::unique_ptr<VekMidiBank> bank_;

  // The processing gate. The suspend count and the ramp change on the GUI side only while it
  // holds the gate (or by the callback itself); the mutex lets threads other than the GUI thread
  // suspend too. The callback never takes it.
  std::mutex suspend_mutex_;
  int suspend_count_ = 0;
  KivRealtimeGate gate_;
  std::atomic<bool> all_notes_off_requested_{false};
  float last_left_ = 0.0f;
  float last_right_ = 0.0f;
  bool ramp_active_ = false;
  VekGainRamp ramp_;
  // The next normal block fades the previous block's last samples out under the ramp.
  bool tail_pending_ = false;
  // Whether the last block that rendered sound held any above silence (written by the callback,
  // read by the GUI side while it holds the gate).
  bool sounding_ = false;
  // The callback's own: a silent block faded sound out, so the sound that comes back fades in.
  bool faded_out_ = false;
  // Set by the callback when MIDI arrived; the GUI polls it (PollMidiActivity).
  std::atomic<bool> midi_received_{false};
  KivSubject midi_activity_;
  KivStopwatch* stopwatch_ = nullptr;
  int overload_skip_ = 0;
  std::atomic<float> cpu_usage_{0.0f};
};
