#pragma once
// The runner of one module graph. A Synth owns the graph's module records, the indirection
// tables with the MIDI links and the wire shop. Once per audio block it applies the parameter
// messages the GUI queued, hands the host's buffers and the MIDI context to the port modules,
// runs every leaf in sub-blocks of at most 1024 frames and lets the block's controller changes
// drive the MIDI links. Between blocks (processing held off) the GUI thread reads and writes
// module state, sets parameters and edits links.
//
// Synth is abstract: a subclass builds its graph in BuildGraph.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_message.h"
#include "modular/midi_links.h"
#include "modular/synth_random.h"

class CSyncInputPort;
class KivGuiQueueWriter;
class KivSynthQueue;
class Parameter;
struct MidiChannelState;
struct MidiContext;
struct t_indirection_tables;
struct t_module;
struct t_wire_shop;

class Synth {
 public:
  static constexpr int kSubBlockSize = 1024;
  // The top bit of a module id marks an edit made with Ctrl held.
  static constexpr uint32_t kMarkedEditBit = 0x80000000u;

  Synth();
  virtual ~Synth();
  Synth(const Synth&) = delete;
  Synth& operator=(const Synth&) = delete;

  // Builds the graph and collects the port modules, under the floating-point guard. The caller
  // values are kept for the caller; the voice count is the subclass's; the keyboard value is read
  // by the graph builder. The seed starts the synth's noise and random numbers (from the graph's
  // creation on): the same seed and the same input render the same samples. Pass
  // synth_random_clock_seed() unless a render must repeat (tests, the render tool). False when
  // the graph cannot be built or out of memory; nothing made is then left behind.
  virtual bool Init(intptr_t caller_value_1, intptr_t caller_value_2,
                    KivGuiQueueWriter* notifier, KivSynthQueue* queue, int sample_rate,
                    MidiContext* context, CSyncInputPort* sync, int voice_count,
                    int keyboard_value, uint32_t seed);
  // Frees the graph, the tables, the buffers and the port lists.
  virtual void Release();
  // One audio block, on the audio thread. Returns 1.
  virtual int Process(MidiContext* context, float** outputs, int frame_count, float** inputs);

  // Hooks around a block and each sub-block; they do nothing here.
  virtual void BeforeBlock(MidiContext* context, float** outputs, int frame_count) {}
  virtual void AfterBlock(MidiContext* context, float** outputs, int frame_count) {}
  virtual void BeforeSubBlock(MidiContext* context, float** outputs, int frame_count) {}
  virtual void AfterSubBlock(MidiContext* context, float** outputs, int frame_count) {}

  // Delivers what the parameter queue holds now, between blocks (the caller holds processing
  // off), as the next block would first; answers how many messages it delivered.
  virtual int TakeQueuedMessages() { return DrainParameterQueue(); }
  // Every public module reports every parameter to the notifier; no value changes.
  virtual void NotifyAllParameters();
  virtual t_module* GetModule(int id) const;
  // -1 for an id without a module, else 0. With reset, reading the root (id 1) resets the synth.
  virtual int ReadModuleState(int module_id, std::istream& stream, bool reset);
  virtual int WriteModuleState(int module_id, std::ostream& stream);
  virtual int ReadModuleStateEx(int module_id, std::istream& stream, void* context);
  virtual int WriteModuleStateEx(int module_id, std::ostream& stream, intptr_t extra);
  // Silences the buffers and every module.
  virtual void Reset();
  // Forget, then the block's controller changes through the links, then learn. Learn and
  // forget are the block's only allocations (a link made, links and channel states freed): each
  // acts once and disarms itself.
  virtual int ProcessMidiLinks(MidiContext* context);
  virtual void SetLinkMinimumFromCurrent();
  virtual void SetLinkMaximumFromCurrent();
  virtual bool IsCurrentParameterLinked() const;
  virtual t_module* GetCurrentModule() const;
  virtual int GetCurrentParameterId() const { return GetCurrentParameter().parameter_id; }
  // The parameter's control position; 0 when the module or parameter is missing.
  virtual float GetParameter(int module_id, int parameter_id) const;
  // Deliver at once to the module and its clones (a marked id: see kMarkedEditBit).
  virtual void SetParameterFloat(int module_id, int parameter_id, float position);
  virtual void SetParameterInt(int module_id, int parameter_id, int position);
  virtual void SetParameterString(int module_id, int parameter_id, const char* text);
  // Keeps voices running for that many frames; nothing here.
  virtual void HoldVoices(int frame_count) {}

  void SetSampleRate(int sample_rate);
  int GetSampleRate() const { return sample_rate_; }
  t_module* GetRootModule() const { return root_; }
  std::vector<std::string> GetModulePath(const t_module* module) const;
  t_module* FindModuleByPath(const std::vector<std::string>& names) const;
  Parameter* GetParameterObject(int module_id, int parameter_id) const;
  // True while a marked edit is being delivered.
  bool IsMarkedEdit() const { return marked_edit_; }
  intptr_t GetCallerValue1() const { return caller_value_1_; }
  intptr_t GetCallerValue2() const { return caller_value_2_; }
  int GetKeyboardValue() const { return keyboard_value_; }
  // The synth's own 15-bit generator (0..32767), the one its modules draw from (module_rand).
  Random15& GetRandom() { return random_.generator; }
  // The noise and generator of every module of this synth.
  t_synth_random* GetModuleRandom() { return &random_; }

  // The module and each following sibling, public ones as a header line with " {", their
  // children, then "}": module state without parameter lines.
  void WriteModuleSkeleton(std::ostream& stream, const t_module* module) const;

  void EnforceLocks();
  void IgnoreLocks();
  bool AreLocksEnforced() const { return locks_enforced_; }
  void BeginFlaggedLoad();
  void EndFlaggedLoad();

  // MIDI learn and forget act on the current parameter. The GUI thread sets it while the audio
  // thread may read it (a learn or forget in its block): the pair is one atomic word, so a
  // reader sees a module with its own parameter, never one of another pair, and never waits.
  struct CurrentParameter {
    int module_id;
    int parameter_id;
  };
  void SetCurrentParameter(int module_id, int parameter_id);
  CurrentParameter GetCurrentParameter() const;
  // Arm learn (the next controller change makes a link) or forget (the parameter's links go at
  // the end of the next block); while armed every MIDI channel of the context is listened to.
  // Disarming, also by Release or destruction, gives those channels back: the context must
  // outlive an armed learn or forget.
  void StartMidiLearn(MidiContext* context);
  void StartMidiForget(MidiContext* context);
  void CancelMidiLearn();
  void CancelMidiForget();
  bool IsMidiLearnArmed() const { return learn_armed_; }
  bool IsMidiForgetArmed() const { return forget_armed_; }

  // Links the parameter of the module at the path and listens to the channel (1..17); returns
  // the channel's state, or null when nothing was linked and nothing is listened to (no such
  // module, values refused, no context, no memory).
  MidiChannelState* AddMidiLink(MidiContext* context, const std::vector<std::string>& path,
                                int parameter_id, int controller, int channel, float minimum,
                                float maximum);
  // Removes the link and stops listening for it; true when a link was removed.
  bool RemoveMidiLink(MidiContext* context, const std::vector<std::string>& path,
                      int parameter_id, int channel, int controller);
  bool ChangeMidiLink(MidiContext* context, const std::vector<std::string>& path,
                      int old_parameter_id, int old_channel, int old_controller,
                      int new_parameter_id, int new_channel, int new_controller, float minimum,
                      float maximum);
  void ClearMidiLinks();
  void ExportMidiLinks(std::vector<t_midi_link_export>* links) const;
  // Sets the positions of the links of one list (channel list 0..16) for a controller value.
  bool ApplyMidiLinks(int channel_list, int controller, int value);

 protected:
  // Builds the graph: makes the root and hands it to SetRootModule at once (so that a failed
  // build is freed with the synth), registers every module in the indirection tables, wires it
  // and ends with BuildModuleList.
  virtual bool BuildGraph() = 0;
  // Runs a sub-block itself instead of the leaf loop when it returns true.
  virtual bool ProcessSubBlock(int frame_count) { return false; }

  void SetRootModule(t_module* root) { root_ = root; }
  // For BuildGraph: makes the root ("<sample rate> 1024 0 0 main_synth pm", public, the first
  // id of the tables) and hands it to SetRootModule. Null when out of memory.
  t_module* CreateRootModule();
  // For BuildGraph: makes the module a child of the root, registered under the id, with the
  // synth's notifier and the public flag. False for a null module (its creator failed).
  bool AddGraphModule(t_module* module, int id, bool is_public);
  // Lists the tree from the root in pre-order. False when out of memory.
  bool BuildModuleList();
  const std::vector<t_module*>& GetModuleList() const { return module_list_; }
  t_indirection_tables* GetIndirectionTables() const { return tables_; }
  t_wire_shop* GetWireShop() const { return wire_shop_; }
  KivGuiQueueWriter* GetNotifier() const { return notifier_; }

  // The steps of a block, for a subclass that processes blocks itself. The drain answers how
  // many messages it delivered.
  int DrainParameterQueue();
  void AttachPorts(MidiContext* context, float** outputs, float** inputs);
  void RunLeaves(int frame_count);

 private:
  bool BuildGraphDrawingFromThisSynth();
  bool CollectPorts(MidiContext* context, CSyncInputPort* sync);
  void FreeGraph();
  void DeliverMarked(int module_id, t_message* message);
  void LearnFromChange(MidiContext* context, const CurrentParameter& current, int slot, int entry);

  bool marked_edit_ = false;
  bool learn_armed_ = false;
  bool forget_armed_ = false;
  // The channels that armed learn or forget listens to, to be released when it disarms.
  struct Listening {
    MidiContext* context = nullptr;
    uint32_t slots = 0;  // bit per acquired slot
  };
  Listening learn_listening_;
  Listening forget_listening_;
  // The module id in the high half, the parameter id in the low half (CurrentParameter).
  std::atomic<uint64_t> current_parameter_{0};
  int sample_rate_ = 44100;
  int sub_block_size_ = kSubBlockSize;
  t_module* root_ = nullptr;
  std::vector<t_module*> module_list_;
  KivGuiQueueWriter* notifier_ = nullptr;
  KivSynthQueue* queue_ = nullptr;
  t_indirection_tables* tables_ = nullptr;
  std::vector<t_module*> midi_ports_;
  std::vector<t_module*> audio_output_ports_;
  std::vector<t_module*> audio_input_ports_;
  t_wire_shop* wire_shop_ = nullptr;
  intptr_t caller_value_1_ = 0;
  intptr_t caller_value_2_ = 0;
  int keyboard_value_ = 0;
  bool locks_enforced_ = true;
  t_message text_message_{};
  std::unique_ptr<std::string> text_object_;
  t_synth_random random_{};
};
