#pragma once
// The parameters a host may see, automate and name, keyed by the engine's (module id, parameter
// id). Each document owns one: the instrument document fills it once, a host form's subclass
// turns its entries into host parameters. The set also owns the queue through which the GUI sends
// parameter changes to the synth, and names the writer through which the synth reports back.
//
// Values are control positions of the engine's parameters, not physical values.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kiv/services/kiv_queue_sink.h"
#include "kiv/services/kiv_synth_queue.h"

class KivGuiQueueReader;
class KivGuiQueueWriter;
class Vek;
class Synth;

struct VekParameterKey {
  int module_id;
  int parameter_id;
  bool operator<(const VekParameterKey& other) const {
    return module_id != other.module_id ? module_id < other.module_id
                                        : parameter_id < other.parameter_id;
  }
  bool operator==(const VekParameterKey& other) const {
    return module_id == other.module_id && parameter_id == other.parameter_id;
  }
};

enum VekParameterKind { kParameterPlain = 1, kParameterList = 2, kParameterSwitch = 3 };

struct VekParameterDescriptor {
  int kind = kParameterPlain;
  bool published = true;
  bool automatable = true;
  float minimum = 0.0f;
  float maximum = 0.0f;
  float default_value = 0.0f;  // for a list, the index of the default value
  float range = 0.0f;          // maximum - minimum
  // Variants of decreasing length separated by "\n", the longest first.
  std::string name;
  std::vector<std::string> value_names;  // lists only, in index order
};

// A change queued for the synth: the parameter and the position it was set to.
struct VekQueuedChange {
  VekParameterKey key;
  int position;
};

// A key without a descriptor.
class ParamNotFoundException : public std::exception {
 public:
  const char* what() const noexcept override { return "parameter not found"; }
};

class VekParameterSet {
 public:
  // Every set holds this placeholder entry, never registered with the host.
  static constexpr VekParameterKey kUnusedKey{-1, -1};

  VekParameterSet();
  virtual ~VekParameterSet();
  VekParameterSet(const VekParameterSet&) = delete;
  VekParameterSet& operator=(const VekParameterSet&) = delete;

  // The writer through which the synth reports parameter changes (each host form supplies one).
  virtual KivGuiQueueWriter* GetGuiQueueWriter() = 0;
  // Called for the parameters the host should see.
  virtual void RegisterParameter(const VekParameterKey& key) {}

  // Changes a host queues for the synth, and those a controller makes through a MIDI link, are
  // counted as they come (any thread): the count so far, and the latest change of each
  // parameter counted after a count. The document's saved state carries those made since it
  // last read the synth. A form that counts nothing answers 0 and none.
  virtual uint64_t GetQueuedChangeCount() const { return 0; }
  // With processing suspended: reads from the synth whatever the set keeps of its values for
  // callers on other threads.
  virtual void TakeSynthValues() {}
  // Audio thread, after a block of the synth: the changes counted up to the count (read before
  // the block) are in the synth now.
  virtual void OnSynthBlock(uint64_t counted) {}
  virtual void GetChangesQueuedAfter(uint64_t count, std::vector<VekQueuedChange>* changes) const {
  }
  // Whether a host or a controller moved through a MIDI link changed a value since the last
  // call (any thread notes it). They change the program that plays as the panel's edits do: the
  // document takes this when it stores its program, and drops it when it loads another.
  virtual bool TakeValueChanges() { return false; }

  // An existing descriptor for the key stays as it is.
  void AddParameter(int module_id, int parameter_id, int kind, bool published, bool automatable,
                    float minimum, float maximum, float default_value, const std::string& name,
                    bool register_it);
  void AddSwitchParameter(int module_id, int parameter_id, bool published, bool automatable,
                          bool default_on, const std::string& name);
  void AddListParameter(int module_id, int parameter_id, bool published, bool automatable,
                        int default_index, const std::string& name,
                        std::initializer_list<const char*> value_names);
  // Appends a value name; the range and maximum follow the number of names.
  void AddValueName(const VekParameterKey& key, const std::string& text);

  // Throws ParamNotFoundException for a key without a descriptor.
  const VekParameterDescriptor& FindDescriptor(const VekParameterKey& key) const;
  const std::map<VekParameterKey, VekParameterDescriptor>& GetDescriptors() const {
    return descriptors_;
  }

  // The synth's current position of the parameter (0 without a synth).
  float GetValue(const VekParameterKey& key) const;
  // Sets the position through the synth's integer setter at once, on the calling thread: only
  // with processing suspended (the audio thread renders the synth otherwise), which is also
  // when the document's saved state reads the synth again. A module id with its top bit set
  // reaches the synth as it is (a marked edit).
  void SetValue(const VekParameterKey& key, int position);
  // The first name variant of at most max_length characters, else the last one cut to that; the
  // buffer receives it and a terminating zero (max_length + 1 bytes). Throws for an unknown key.
  void GetName(const VekParameterKey& key, char* buffer, int max_length) const;
  // The parameter's own display text when the synth has it, else from the descriptor: the value
  // name (lists; an empty text for a position without a name), "On"/"Off" (switches) or the
  // position as a whole number. At most buffer_size - 1 characters and a terminating zero.
  // Throws for an unknown key when the synth does not have the parameter.
  void GetDisplayText(const VekParameterKey& key, char* buffer, int buffer_size) const;

  // Half away from zero.
  static float RoundValue(float value);

  void SetSynth(Synth* synth) { synth_ = synth; }
  Synth* GetSynth() const { return synth_; }
  // The GUI-to-synth queue that the document hands to its synth.
  KivSimpleSynthQueue& GetSynthQueue() { return synth_queue_; }

 private:
  Synth* synth_ = nullptr;
  std::map<VekParameterKey, VekParameterDescriptor> descriptors_;
  KivSimpleSynthQueue synth_queue_;
};

// The window's side of a document's parameter set: the control panel reports edit gestures
// through it, and the synth's reports reach the panel when it drains the queue.
// Whether a panel edit is marked with Ctrl (its module id carries the synth's marked-edit bit).
bool vek_is_marked_edit(const VekParameterKey& key);

class VekParameterSetUI {
 public:
  explicit VekParameterSetUI(VekParameterSet* parameter_set) : parameter_set_(parameter_set) {}
  virtual ~VekParameterSetUI() = default;
  VekParameterSetUI(const VekParameterSetUI&) = delete;
  VekParameterSetUI& operator=(const VekParameterSetUI&) = delete;

  virtual void BeginEdit(const VekParameterKey& key) = 0;
  virtual void PerformEdit(const VekParameterKey& key, int position) = 0;
  virtual void EndEdit(const VekParameterKey& key) = 0;
  // Queues the message for the synth's next block; false when the queue is full.
  virtual bool PostToSynth(const t_message& message);
  virtual void DrainQueue() = 0;

  VekParameterSet* GetParameterSet() const { return parameter_set_; }
  // The panel that receives the drained messages; set by the panel itself.
  void SetPlayer(KivQueueMessageSink* player) { player_ = player; }
  KivQueueMessageSink* GetPlayer() const { return player_; }

 protected:
  // The panel's share of one timer tick. A synth that reports without pause (a host automating
  // every block) refills the queue as fast as the panel follows it; the window's thread must get
  // back to its messages (painting, the host's calls) between ticks. The rest waits its turn.
  static constexpr int kReportsPerTick = 256;

  // Hands the panel the reader's messages in order, at most kReportsPerTick of them.
  void DrainFrom(KivGuiQueueReader& reader);
  // A panel edit. One marked with Ctrl must reach the synth with its mark, which only the
  // immediate setter carries: it is set with the application's processing held off. Every other
  // edit goes through the synth's queue: true when it was queued.
  bool SendEdit(Vek* vek, const VekParameterKey& key, int position);
  // A drained message goes to the panel; with no panel its text is freed.
  void Deliver(t_message& message);

 private:
  VekParameterSet* parameter_set_;
  KivQueueMessageSink* player_ = nullptr;
};
