#pragma once
// The window's side of a parameter set as the hosts build it: panel edits go to the synth through
// its queue (an edit marked with Ctrl with processing held off), the synth's reports come back
// through a reader of the set's GUI writer when the window drains it, and edit gestures are
// counted.

#include <atomic>

#include "kiv/services/kiv_gui_queue.h"
#include "vek/vek_parameter_set.h"

class QueueParameterSetUi : public VekParameterSetUI {
 public:
  QueueParameterSetUi(VekParameterSet* parameter_set, KivSplitGuiQueueWriter* writer, Vek* vek)
      : VekParameterSetUI(parameter_set), reader_(writer), vek_(vek) {}

  void BeginEdit(const VekParameterKey&) override { ++begins; }
  void EndEdit(const VekParameterKey&) override { ++ends; }
  void PerformEdit(const VekParameterKey& key, int position) override {
    ++performs;
    if (vek_is_marked_edit(key)) ++marked;
    SendEdit(vek_, key, position);
  }
  void DrainQueue() override {
    t_message message;
    while (reader_.Pop(&message)) Deliver(message);
  }

  std::atomic<int> begins{0};
  std::atomic<int> ends{0};
  std::atomic<int> performs{0};
  std::atomic<int> marked{0};  // edits marked with Ctrl (which a host form does not automate)

 private:
  KivSplitGuiQueueReader reader_;
  Vek* vek_;
};
