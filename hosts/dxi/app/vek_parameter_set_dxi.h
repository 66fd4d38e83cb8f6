#pragma once
// A document's parameters in the DXi form: the host sees no parameter and no automation; the
// synth's reports go to the one editor through a simple queue, and the panel's edits go to the
// synth.
//
// The saved state is written from what the synth held at the last suspension: the panel's edits
// and the controllers moved through MIDI links since are counted, so that the state carries them.

#include <atomic>

#include "kiv/services/kiv_simple_gui_queue.h"
#include "kiv/services/kiv_timer.h"
#include "vek/vek_change_log.h"
#include "vek/vek_parameter_set.h"

class Vek;

class VekParameterSetDXi : public VekParameterSet, public KivSimpleGuiQueueWriter {
 public:
  KivGuiQueueWriter* GetGuiQueueWriter() override { return this; }
  // The DXi form reports no automation to its host: a registered parameter is only counted.
  void RegisterParameter(const VekParameterKey& key) override { changes_.Add(key); }

  // A panel's edit, queued for the synth (GUI thread).
  void NoteEdit(const VekParameterKey& key, int position) { changes_.Note(key, position); }
  // A controller moved through a MIDI link (audio thread): counted, then to the editor. It
  // changes the program that plays, as the panel's edits do (even to the position it held).
  void PostControllerChange(t_module* source, int parameter_id, int value) override;
  bool TakeValueChanges() override { return controller_moved_.exchange(false); }

  uint64_t GetQueuedChangeCount() const override { return changes_.Count(); }
  void GetChangesQueuedAfter(uint64_t count, std::vector<VekQueuedChange>* changes) const override {
    changes_.ChangesAfter(count, changes);
  }

 private:
  VekChangeLog changes_;
  std::atomic<bool> controller_moved_{false};
};

// The editor's side: drained by the editor window's timer, to which it attaches itself.
class VekParameterSetUIDXi : public VekParameterSetUI, public KivTimerClient {
 public:
  // vek: runs marked edits with processing suspended (may be null in tests). The edits are
  // counted when the set is the DXi form's.
  VekParameterSetUIDXi(VekParameterSet* parameter_set, Vek* vek);
  ~VekParameterSetUIDXi() override;

  // Registers once with the window's timer and starts it when it was not running.
  void Attach(KivTimerCallback* timer);

  void BeginEdit(const VekParameterKey&) override {}
  // An edit reaches the synth at its next block through the synth queue; an edit marked with
  // Ctrl, which only the immediate setter carries, is set with processing suspended.
  void PerformEdit(const VekParameterKey& key, int position) override;
  void EndEdit(const VekParameterKey&) override {}
  void DrainQueue() override { OnTimer(); }
  // Hands every queued report to the panel.
  void OnTimer() override;

 private:
  VekParameterSetDXi* set_;
  Vek* vek_;
  KivSimpleGuiQueueReader reader_;
  KivTimerCallback* timer_ = nullptr;
};
