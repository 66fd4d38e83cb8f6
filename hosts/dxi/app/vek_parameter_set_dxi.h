#pragma once
// A document's parameters in the DXi form: the host sees no parameter and no automation; the
// synth's reports go to the one editor through a simple queue, and the panel's edits go to the
// synth.

#include "kiv/services/kiv_simple_gui_queue.h"
#include "kiv/services/kiv_timer.h"
#include "vek/vek_parameter_set.h"

class Vek;

class VekParameterSetDXi : public VekParameterSet, public KivSimpleGuiQueueWriter {
 public:
  KivGuiQueueWriter* GetGuiQueueWriter() override { return this; }
  // The DXi form reports no automation to its host.
  void RegisterParameter(const VekParameterKey&) override {}
};

// The editor's side: drained by the editor window's timer, to which it attaches itself.
class VekParameterSetUIDXi : public VekParameterSetUI, public KivTimerClient {
 public:
  // vek: runs marked edits with processing suspended (may be null in tests).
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
  Vek* vek_;
  KivSimpleGuiQueueReader reader_;
  KivTimerCallback* timer_ = nullptr;
};
