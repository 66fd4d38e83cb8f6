#pragma once
// The parameter set of the standalone program and its window's side. The synth reports to the
// panel through one simple GUI queue (one reader: the program has one window); edits from the
// panel reach the synth through the synth queue, never by writing the synth from the GUI thread
// while the audio thread renders. The program has no host to tell of edit gestures.

#include "kiv/services/kiv_simple_gui_queue.h"
#include "kiv/services/kiv_timer.h"
#include "vek/vek_parameter_set.h"

class Vek;

class VekParameterSetStandalone : public VekParameterSet {
 public:
  // The application holds processing off for the edits that must change the synth at once.
  explicit VekParameterSetStandalone(Vek* application) : application_(application) {}

  KivGuiQueueWriter* GetGuiQueueWriter() override { return &writer_; }
  Vek* GetApplication() const { return application_; }

 private:
  Vek* application_;
  KivSimpleGuiQueueWriter writer_;
};

class VekParameterSetUIStandalone : public VekParameterSetUI, public KivTimerClient {
 public:
  explicit VekParameterSetUIStandalone(VekParameterSetStandalone* parameter_set);
  ~VekParameterSetUIStandalone() override;

  void BeginEdit(const VekParameterKey& key) override {}
  // To the synth's next block through its queue. An edit marked with Ctrl (the module id's top
  // bit), whose mark only the synth's own setter carries, is applied with processing suspended.
  void PerformEdit(const VekParameterKey& key, int position) override;
  void EndEdit(const VekParameterKey& key) override {}
  void DrainQueue() override { OnTimer(); }

  // Drains the queue on every tick of the callback (none: no longer).
  void AttachTimer(KivTimerCallback* callback);
  // Every queued report, in order, to the panel (freed when there is none).
  void OnTimer() override;

 private:
  VekParameterSetStandalone* set_;
  KivSimpleGuiQueueReader reader_;
  KivTimerCallback* timer_ = nullptr;
};
