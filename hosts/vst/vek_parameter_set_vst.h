#pragma once
// A document's parameters as VST parameters. The registered parameters are numbered in
// registration order (the instrument registers its 176 in the order of its automation table);
// host values 0..1 convert to and from the engine's control positions; every change the synth or
// the panel makes goes to the host's automation and to every open editor.
//
// Only what a player changes reaches the host's automation: the panel's edits and the
// controllers moved through MIDI links. What the synth reports of loads, rate changes, rebuilds,
// programs, states and of the host's own changes goes to the editors alone.
//
// Threads. The host sets parameters from its audio thread (automation playback) or from another
// thread; either way the change reaches the synth through the synth queue at its next block, and
// until the synth has taken it the host reads back what it set. Afterwards it reads what the
// synth last reported of the parameter, or what was read of it when processing was last
// suspended: never the synth itself. Controller changes are reported
// on the audio thread, the panel's on the GUI thread; the host's echo of such a report comes back
// on the same thread and is recognised there, so a host change from another thread meanwhile is
// never lost.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

#include "kiv/services/kiv_gui_queue.h"
#include "vek/vek_change_log.h"
#include "vek/vek_parameter_set.h"

class Vek;

// What the parameter set asks of the effect: the host's automation and its edit gestures.
class VekVstAutomation {
 public:
  virtual ~VekVstAutomation() = default;
  // Sets the parameter through the host, which records it (nothing while the effect is changing
  // program or state itself).
  virtual void AutomateParameter(int index, float normalized) = 0;
  virtual void BeginHostEdit(int index) = 0;
  virtual void EndHostEdit(int index) = 0;
};

class VekParameterSetVst : public VekParameterSet, public KivSplitGuiQueueWriter {
 public:
  // automation: the effect; blocks_rendered: counts the blocks the application has rendered
  // (the synth takes queued changes at the start of each); vek: runs the panel's marked edits
  // with processing suspended. Each may be null in tests.
  VekParameterSetVst(VekVstAutomation* automation, const std::atomic<uint64_t>* blocks_rendered,
                     Vek* vek);

  KivGuiQueueWriter* GetGuiQueueWriter() override { return this; }
  void RegisterParameter(const VekParameterKey& key) override;

  int GetHostParameterCount() const { return static_cast<int>(host_parameters_.size()); }
  // The host index of a key; -1 when it has none.
  int GetHostIndex(const VekParameterKey& key) const;

  // --- The host's requests (any thread) ---
  float GetNormalized(int index) const;
  void SetNormalized(int index, float value);
  // The name variant that fits kVstMaxParamStrLen characters (the buffer holds one more byte);
  // nothing for an index outside the list.
  void GetName(int index, char* text) const;
  // The display text within kVstMaxParamStrLen characters; nothing for an index outside.
  void GetDisplay(int index, char* text) const;
  bool CanBeAutomated(int index) const;
  bool TakeValueChanges() override { return values_changed_.exchange(false); }
  bool IsSwitch(int index) const;

  // --- The panel's edit gesture (GUI thread) ---
  void BeginEdit(const VekParameterKey& key);
  void PerformEdit(const VekParameterKey& key, int position);
  void EndEdit(const VekParameterKey& key);

  // A change the synth reports (a load, a rate change, an echo of a change): to every editor.
  void Post(const t_message& message) override;
  // A change a MIDI controller made through a link: to the host's automation, then to every
  // editor.
  void PostControllerChange(t_module* source, int parameter_id, int value) override;

  uint64_t GetQueuedChangeCount() const override { return changes_.Count(); }
  void TakeSynthValues() override;
  // Reads back from the synth the parameters whose changes it took in the block.
  void OnSynthBlock(uint64_t counted) override;
  void GetChangesQueuedAfter(uint64_t count, std::vector<VekQueuedChange>* changes) const override {
    changes_.ChangesAfter(count, changes);
  }

  // Conversions between host values 0..1 and control positions.
  static float Normalize(const VekParameterDescriptor& descriptor, float position);
  static float Denormalize(const VekParameterDescriptor& descriptor, float value);

 private:
  struct HostParameter {
    VekParameterKey key;
    const VekParameterDescriptor* descriptor;
    std::atomic<bool> in_edit{false};
    // What the host set last, valid until the synth has taken it: while the block count is
    // below pending_until.
    std::atomic<float> pending_value{0.0f};
    std::atomic<uint64_t> pending_until{0};
    // The value the synth holds, as it last reported it or as read when processing was last
    // suspended: what the host reads, so that no host thread reads the synth while it renders.
    std::atomic<float> known{0.0f};
  };

  const HostParameter* Find(int index) const;
  uint64_t BlocksRendered() const;

  VekVstAutomation* automation_;
  const std::atomic<uint64_t>* blocks_rendered_;
  Vek* vek_;
  // Filled while the document registers its parameters, before any host call; read-only after.
  std::deque<HostParameter> host_parameters_;
  std::map<VekParameterKey, int> host_indexes_;
  // A host or a linked controller changed a value since the document last took it.
  std::atomic<bool> values_changed_{false};
  // What the host queued (or a controller moved) last of each parameter, counted.
  VekChangeLog changes_;
  // The count up to which the audio thread read changed values back (its own).
  uint64_t read_back_count_ = 0;
};

// The window's side: the panel's edit gestures go to the set, and each editor drains its own copy
// of the synth's reports into its panel.
class VekParameterSetUIVst : public VekParameterSetUI {
 public:
  explicit VekParameterSetUIVst(VekParameterSetVst* parameter_set);

  void BeginEdit(const VekParameterKey& key) override;
  void PerformEdit(const VekParameterKey& key, int position) override;
  void EndEdit(const VekParameterKey& key) override;
  void DrainQueue() override;

 private:
  VekParameterSetVst* set_;
  KivSplitGuiQueueReader reader_;
};
