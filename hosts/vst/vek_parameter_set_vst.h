#pragma once
// A document's parameters as VST parameters. The registered parameters are numbered in
// registration order (the instrument registers its 176 in the order of its automation table);
// host values 0..1 convert to and from the engine's control positions; every change the synth or
// the panel makes goes to the host's automation and to every open editor.
//
// Threads. The host sets parameters from its audio thread (automation playback) or from another
// thread; either way the change reaches the synth through the synth queue at its next block, and
// until the synth has taken it the host reads back what it set. Changes the synth makes are
// reported on the thread that makes them (the audio thread for MIDI-linked controllers, the GUI
// thread for the panel); the host's echo of such a report comes back on the same thread and is
// recognised there, so a host change from another thread meanwhile is never lost.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>

#include "kiv/services/kiv_gui_queue.h"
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
  // GUI thread: whether the host changed a value since the last call. Its changes belong to the
  // document's state as the panel's do: the document marks its preset modified, so that the
  // state a host saves carries them.
  bool TakeHostChanges() { return host_changed_.exchange(false); }
  bool IsSwitch(int index) const;

  // --- The panel's edit gesture (GUI thread) ---
  void BeginEdit(const VekParameterKey& key);
  void PerformEdit(const VekParameterKey& key, int position);
  void EndEdit(const VekParameterKey& key);

  // A change the synth or the panel made: to the host's automation, then to every editor.
  void Post(const t_message& message) override;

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
  };

  const HostParameter* Find(int index) const;
  uint64_t BlocksRendered() const;

  VekVstAutomation* automation_;
  const std::atomic<uint64_t>* blocks_rendered_;
  Vek* vek_;
  // Filled while the document registers its parameters, before any host call; read-only after.
  std::deque<HostParameter> host_parameters_;
  std::map<VekParameterKey, int> host_indexes_;
  std::atomic<bool> host_changed_{false};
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
