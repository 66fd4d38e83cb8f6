#include "hosts/vst/vek_parameter_set_vst.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "kiv/services/kiv_queue_sink.h"
#include "modular/modular.h"

namespace {

// The effect's side, written down; optionally the host echoes each automation at once, as
// setParameterAutomated does.
class RecordingAutomation : public VekVstAutomation {
 public:
  struct Call {
    char what;  // 'a' automate, 'b' begin, 'e' end
    int index;
    float value;
  };
  void AutomateParameter(int index, float normalized) override {
    calls.push_back({'a', index, normalized});
    if (echo_to) echo_to->SetNormalized(index, normalized);
  }
  void BeginHostEdit(int index) override { calls.push_back({'b', index, 0}); }
  void EndHostEdit(int index) override { calls.push_back({'e', index, 0}); }

  std::vector<Call> calls;
  VekParameterSetVst* echo_to = nullptr;
};

class ParameterSetTest : public ::testing::Test {
 protected:
  ParameterSetTest() : set_(&automation_, &blocks_, nullptr) {
    set_.AddParameter(600, 1, kParameterPlain, true, true, 0, 127, 0, "Body Size\nBodySize\nBdSz",
                      true);                                                             // index 0
    set_.AddParameter(600, 2, kParameterPlain, true, false, 0, 127, 0, "Fixed", true);   // none
    set_.AddParameter(600, 3, kParameterPlain, false, true, 0, 127, 0, "Hidden", true);  // none
    set_.AddSwitchParameter(601, 1, true, true, false, "Damper");                        // index 1
    set_.AddListParameter(601, 2, true, true, 0, "Exciter", {"Bow", "Hammer", "Plectrum"});  // 2
    set_.AddListParameter(601, 3, true, true, 0, "Mode", {"Mono", "Poly"});           // index 3
    set_.AddParameter(602, 1, kParameterPlain, true, true, -10, 10, 0, "Pan", true);  // index 4
  }

  // The messages queued for the synth, oldest first.
  std::vector<t_message> DrainSynthQueue() {
    std::vector<t_message> drained;
    t_message message;
    while (set_.GetSynthQueue().Pop(&message)) drained.push_back(message);
    return drained;
  }

  RecordingAutomation automation_;
  std::atomic<uint64_t> blocks_{0};
  VekParameterSetVst set_;
};

TEST_F(ParameterSetTest, OnlyPublishedAutomatableParametersGetHostIndexesInOrder) {
  EXPECT_EQ(set_.GetHostParameterCount(), 5);
  EXPECT_EQ(set_.GetHostIndex({600, 1}), 0);
  EXPECT_EQ(set_.GetHostIndex({600, 2}), -1);
  EXPECT_EQ(set_.GetHostIndex({600, 3}), -1);
  EXPECT_EQ(set_.GetHostIndex({601, 1}), 1);
  EXPECT_EQ(set_.GetHostIndex({601, 2}), 2);
  EXPECT_EQ(set_.GetHostIndex(VekParameterSet::kUnusedKey), -1);
  EXPECT_TRUE(set_.CanBeAutomated(4));
  EXPECT_FALSE(set_.CanBeAutomated(5));
  EXPECT_FALSE(set_.CanBeAutomated(-1));
  EXPECT_TRUE(set_.IsSwitch(1));   // a switch
  EXPECT_FALSE(set_.IsSwitch(2));  // three names
  EXPECT_TRUE(set_.IsSwitch(3));   // a list of two names
  EXPECT_FALSE(set_.IsSwitch(0));
}

TEST_F(ParameterSetTest, ConvertsBetweenHostValuesAndPositions) {
  const VekParameterDescriptor& plain = set_.FindDescriptor({600, 1});
  const VekParameterDescriptor& toggle = set_.FindDescriptor({601, 1});
  const VekParameterDescriptor& list = set_.FindDescriptor({601, 2});
  const VekParameterDescriptor& pan = set_.FindDescriptor({602, 1});
  EXPECT_EQ(VekParameterSetVst::Denormalize(plain, 0.5f), 63.5f);  // set as 63
  EXPECT_EQ(VekParameterSetVst::Denormalize(plain, 1.0f), 127.0f);
  EXPECT_EQ(VekParameterSetVst::Denormalize(plain, 9.99995f / 127.0f), 10.0f);
  EXPECT_NEAR(VekParameterSetVst::Denormalize(plain, 9.9998f / 127.0f), 9.9998f, 1e-4);
  EXPECT_EQ(VekParameterSetVst::Denormalize(toggle, 0.01f), 1.0f);
  EXPECT_EQ(VekParameterSetVst::Denormalize(toggle, 0.0f), 0.0f);
  EXPECT_EQ(VekParameterSetVst::Denormalize(list, 0.5f), 1.0f);
  EXPECT_EQ(VekParameterSetVst::Normalize(toggle, 1.0f), 1.0f);
  EXPECT_EQ(VekParameterSetVst::Normalize(list, 2.0f), 1.0f);
  EXPECT_EQ(VekParameterSetVst::Normalize(list, 1.0f), 0.5f);
  // Below zero the snap goes the same way as above it.
  EXPECT_EQ(VekParameterSetVst::Denormalize(pan, (10.0f - 9.99995f) / 20.0f), -10.0f);
  EXPECT_EQ(VekParameterSetVst::Denormalize(pan, (10.0f + 9.99995f) / 20.0f), 10.0f);
  // Positions beyond the range still give host values within 0..1.
  EXPECT_EQ(VekParameterSetVst::Normalize(plain, 200.0f), 1.0f);
  EXPECT_EQ(VekParameterSetVst::Normalize(plain, -5.0f), 0.0f);
}

TEST_F(ParameterSetTest, HostChangesGoThroughTheSynthQueueAndReadBackUntilTaken) {
  set_.SetNormalized(0, 0.5f);
  set_.SetNormalized(5, 0.5f);  // outside the list
  set_.SetNormalized(-1, 0.5f);
  const std::vector<t_message> queued = DrainSynthQueue();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, message_int);
  EXPECT_EQ(queued[0].module_id, 600);
  EXPECT_EQ(queued[0].parameter_id, 1);
  EXPECT_EQ(queued[0].value, 63);
  // Until two blocks have run it reads what the host set; then what the synth holds once a
  // block has read it back (without a synth: 0).
  const uint64_t counted = set_.GetQueuedChangeCount();
  EXPECT_FLOAT_EQ(set_.GetNormalized(0), 63.0f / 127.0f);
  ++blocks_;
  set_.OnSynthBlock(counted);
  EXPECT_FLOAT_EQ(set_.GetNormalized(0), 63.0f / 127.0f);
  ++blocks_;
  EXPECT_EQ(set_.GetNormalized(0), 0.0f);
  EXPECT_EQ(set_.GetNormalized(99), 0.0f);
  // A report of the synth is what it holds.
  set_.Post(message_make(message_int, 1, 600, 127));
  EXPECT_EQ(set_.GetNormalized(0), 1.0f);
}

t_module ModuleWithId(int id) {
  t_module module{};
  module.id = id;
  return module;
}

TEST_F(ParameterSetTest, ControllerMovesGoToTheHostAndTheirEchoIsIgnored) {
  automation_.echo_to = &set_;
  KivSplitGuiQueueReader editor(&set_);
  t_module body = ModuleWithId(600);
  t_module exciter = ModuleWithId(601);
  set_.PostControllerChange(&body, 1, 127);
  set_.PostControllerChange(&body, 2, 5);  // no host index
  set_.PostControllerChange(&exciter, 1, 1);
  ASSERT_EQ(automation_.calls.size(), 2u);
  EXPECT_EQ(automation_.calls[0].index, 0);
  EXPECT_EQ(automation_.calls[0].value, 1.0f);
  EXPECT_EQ(automation_.calls[1].index, 1);
  EXPECT_EQ(automation_.calls[1].value, 1.0f);
  EXPECT_TRUE(DrainSynthQueue().empty());  // the echoes changed nothing
  int seen = 0;
  t_message message;
  while (editor.Pop(&message)) ++seen;
  EXPECT_EQ(seen, 3);  // every report reaches the editors
}

// What the synth reports of a load, a rebuild, a rate change or the host's own change is nobody's
// move: the editors show it, the host records nothing.
TEST_F(ParameterSetTest, OtherReportsReachTheEditorsOnly) {
  KivSplitGuiQueueReader editor(&set_);
  set_.Post(message_make(message_int, 1, 600, 127));
  t_message floating = message_make(message_float, 1, 601, 0);
  message_set_float(&floating, 1.0f);
  set_.Post(floating);
  EXPECT_TRUE(automation_.calls.empty());
  int seen = 0;
  t_message message;
  while (editor.Pop(&message)) ++seen;
  EXPECT_EQ(seen, 2);
}

// The host's changes are counted as they are queued, so that a saved state can carry those the
// synth has not taken yet.
TEST_F(ParameterSetTest, QueuedHostChangesAreListedAfterACount) {
  EXPECT_EQ(set_.GetQueuedChangeCount(), 0u);
  set_.SetNormalized(0, 0.5f);
  const uint64_t after_first = set_.GetQueuedChangeCount();
  set_.SetNormalized(4, 1.0f);
  set_.SetNormalized(0, 1.0f);
  set_.SetNormalized(99, 1.0f);  // no such index: nothing queued
  std::vector<VekQueuedChange> changes;
  set_.GetChangesQueuedAfter(0, &changes);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].key, (VekParameterKey{600, 1}));
  EXPECT_EQ(changes[0].position, 127);  // the latest of the two
  EXPECT_EQ(changes[1].key, (VekParameterKey{602, 1}));
  EXPECT_EQ(changes[1].position, 10);
  changes.clear();
  set_.GetChangesQueuedAfter(set_.GetQueuedChangeCount(), &changes);
  EXPECT_TRUE(changes.empty());
  EXPECT_GT(set_.GetQueuedChangeCount(), after_first);
}

TEST_F(ParameterSetTest, AHostChangeFromAnotherThreadDuringAReportIsKept) {
  // The host's audio thread reports a controller while its GUI thread sets a parameter.
  std::atomic<bool> set_from_other_thread{false};
  struct SettingAutomation : RecordingAutomation {
    VekParameterSetVst* set;
    std::atomic<bool>* done;
    void AutomateParameter(int index, float normalized) override {
      std::thread gui([this] {
        set->SetNormalized(0, 1.0f);
        *done = true;
      });
      gui.join();
    }
  } automation;
  automation.set = &set_;
  automation.done = &set_from_other_thread;
  VekParameterSetVst set(&automation, &blocks_, nullptr);
  set.AddListParameter(601, 2, true, true, 0, "Exciter", {"Bow", "Hammer", "Plectrum"});
  automation.set = &set;
  t_module exciter = ModuleWithId(601);
  set.PostControllerChange(&exciter, 2, 0);
  ASSERT_TRUE(set_from_other_thread);
  t_message queued;
  ASSERT_TRUE(set.GetSynthQueue().Pop(&queued));
  EXPECT_EQ(queued.value, 2);
}

TEST_F(ParameterSetTest, EditGesturesFromThePanel) {
  set_.PerformEdit({600, 2}, 9);  // no host index: straight to the synth's queue
  std::vector<t_message> queued = DrainSynthQueue();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].value, 9);
  EXPECT_TRUE(automation_.calls.empty());

  set_.PerformEdit({601, 2}, 2);  // outside a gesture: begin, automate, end
  ASSERT_EQ(automation_.calls.size(), 3u);
  EXPECT_EQ(automation_.calls[0].what, 'b');
  EXPECT_EQ(automation_.calls[1].what, 'a');
  EXPECT_EQ(automation_.calls[1].index, 2);
  EXPECT_EQ(automation_.calls[1].value, 1.0f);
  EXPECT_EQ(automation_.calls[2].what, 'e');

  automation_.calls.clear();
  automation_.echo_to = &set_;
  KivSplitGuiQueueReader editor(&set_);
  set_.BeginEdit({600, 1});
  set_.PerformEdit({600, 1}, 64);
  set_.PerformEdit({600, 1}, 65);
  set_.EndEdit({600, 1});
  ASSERT_EQ(automation_.calls.size(), 4u);
  EXPECT_EQ(automation_.calls[0].what, 'b');
  EXPECT_EQ(automation_.calls[1].what, 'a');
  EXPECT_EQ(automation_.calls[2].what, 'a');
  EXPECT_EQ(automation_.calls[3].what, 'e');
  // The host's echoes reached the synth, but a knob drag is not echoed to the editors.
  EXPECT_EQ(DrainSynthQueue().size(), 2u);
  t_message message;
  EXPECT_FALSE(editor.Pop(&message));
  set_.SetNormalized(0, 0.25f);  // an automation lane afterwards is
  EXPECT_TRUE(editor.Pop(&message));
  set_.BeginEdit({700, 1});  // unknown keys are no gesture
  EXPECT_EQ(automation_.calls.size(), 4u);
}

TEST_F(ParameterSetTest, NamesFitTheHostsEightCharacters) {
  char text[32];
  std::memset(text, 'x', sizeof text);
  set_.GetName(0, text);
  EXPECT_STREQ(text, "BodySize");
  set_.GetName(2, text);
  EXPECT_STREQ(text, "Exciter");
  std::strcpy(text, "untouched");
  set_.GetName(7, text);
  set_.GetDisplay(7, text);
  EXPECT_STREQ(text, "untouched");
}

class RecordingPlayer : public KivQueueMessageSink {
 public:
  void OnQueueMessage(const t_message& message) override { received.push_back(message); }
  std::vector<t_message> received;
};

TEST_F(ParameterSetTest, TheEditorsSideDrainsItsOwnCopyIntoThePanel) {
  VekParameterSetUIVst ui(&set_);
  RecordingPlayer player;
  ui.SetPlayer(&player);
  set_.Post(message_make(message_int, 1, 600, 3));
  set_.Post(message_make(message_int, 1, 601, 1));
  ui.DrainQueue();
  ASSERT_EQ(player.received.size(), 2u);
  EXPECT_EQ(player.received[0].value, 3);
  EXPECT_EQ(player.received[1].module_id, 601);
  ui.BeginEdit({600, 1});
  ui.EndEdit({600, 1});
  EXPECT_EQ(automation_.calls.back().what, 'e');
  // A tick hands the panel a bounded share, in order; the rest comes at the next ticks.
  player.received.clear();
  for (int i = 0; i < 300; ++i) set_.Post(message_make(message_int, 1, 600, i));
  ui.DrainQueue();
  ASSERT_EQ(player.received.size(), 256u);
  ui.DrainQueue();
  ASSERT_EQ(player.received.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(player.received[static_cast<size_t>(i)].value, i);
}

}  // namespace
