#pragma once
// The parameters a host may see, automate and name, keyed by the engine's (module id, parameter
// id). Each document owns one: the instrument document fills it once, a host form's subclass
// turns its entries into host parameters. The set also owns the queue through which the GUI sends
// parameter changes to the synth, and names the writer through which the synth reports back.
//
// Values are control positions of the engine's parameters, not physical values.

#include <exception>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "kiv/services/kiv_queue_sink.h"
#include "kiv/services/kiv_synth_queue.h"

class KivGuiQueueWriter;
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
  // Sets the position through the synth's integer setter at once, on the calling thread. A
  // module id with its top bit set reaches the synth as it is (a marked edit).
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

 private:
  VekParameterSet* parameter_set_;
  KivQueueMessageSink* player_ = nullptr;
};
