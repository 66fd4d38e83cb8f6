#include "modular/synth.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_synth_queue.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/engine_memory.h"
#include "modular/indirection_tables.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "test_modules.h"
#include "tests/modular/reference_module.h"
#include "tests/support/scripted_interaction.h"

namespace {

class TestSynth;
TestSynth* g_synth = nullptr;

// A leaf that records its sub-blocks and the gain it saw in each, and what it was handed. It
// listens to MIDI when given a channel.
struct t_test_counter : t_module {
  LinearFloatParameter gain;  // id 1
  IntParameter steps;         // id 2
  int midi_channel;           // 1..16, 0 for none
  std::vector<int> frames;
  std::vector<float> gains;
  std::vector<bool> marked;  // per message received: was the edit marked
  std::vector<t_module*>* delivery_order;
  void* midi_context;
  int resets;
  std::vector<std::string> kept_texts;  // kind-3 texts for parameter 9
};

// A leaf that writes the host output: it keeps the buffers it is handed once per block.
struct t_test_output : t_module {
  float** outputs;
  int attached;
};

void CounterProcess(t_module* module, int frame_count);
int CounterReceive(t_module* module, t_message* message);

int CounterQuery(t_module* module, int code) {
  auto* counter = static_cast<t_test_counter*>(module);
  return code == control_midi_input ? counter->midi_channel : 0;
}

int CounterControl(t_module* module, int code, const t_control_args* args) {
  if (code == control_midi_input) static_cast<t_test_counter*>(module)->midi_context = args->object;
  return 0;
}

void CounterReset(t_module* module) { ++static_cast<t_test_counter*>(module)->resets; }

t_test_counter* CounterCreate(const char* name, int midi_channel) {
  auto* counter = module_new_record<t_test_counter>(name);
  module_init(counter, 0, 1);
  counter->slots.process = CounterProcess;
  counter->slots.receive_message = CounterReceive;
  counter->slots.query = CounterQuery;
  counter->slots.control = CounterControl;
  counter->slots.reset = CounterReset;
  counter->type_name = strdup("test_counter");
  counter->instance_name = strdup(name);
  counter->midi_channel = midi_channel;
  counter->gain.Init(1, 0, 1, 0, "gain", display_plain);
  counter->steps.Init(2, 0, 7, 3, "steps", display_position);
  module_attach_parameter(counter, &counter->gain, 0);
  module_attach_parameter(counter, &counter->steps, 0);
  return counter;
}

int OutputQuery(t_module*, int code) { return code == control_audio_output ? 1 : 0; }
int OutputControl(t_module* module, int code, const t_control_args* args) {
  auto* output = static_cast<t_test_output*>(module);
  output->outputs = static_cast<float**>(args->object);
  ++output->attached;
  return 0;
}

t_test_output* OutputCreate() {
  auto* output = module_new_record<t_test_output>("Out");
  module_init(output, 1, 0);
  output->slots.query = OutputQuery;
  output->slots.control = OutputControl;
  output->type_name = strdup("test_output");
  output->instance_name = strdup("Out");
  return output;
}

constexpr int kCounterId = 5;
constexpr int kOutputId = 6;

// Root (id 1), Counter (id 5, public, MIDI on channel 3), its private voice copy Counter_1
// (counter id) and Out (id 6).
class TestSynth : public Synth {
 public:
  bool fail_build = false;
  t_test_counter* counter = nullptr;
  t_test_counter* voice = nullptr;
  t_test_output* output = nullptr;
  std::function<void()> during_first_sub_block;

 protected:
  bool BuildGraph() override {
    t_module* root = CreateRootModule();
    if (!root) return false;
    counter = CounterCreate("Counter", 3);
    AddGraphModule(counter, kCounterId, true);
    if (fail_build) return false;
    voice = CounterCreate("Counter_1", 0);
    AddGraphModule(voice, indirection_tables_next_module_id(GetIndirectionTables()), false);
    module_add_clone(counter, voice);
    output = OutputCreate();
    AddGraphModule(output, kOutputId, true);
    return module_build_io_tables(GetWireShop(), root) && BuildModuleList();
  }
};

void CounterProcess(t_module* module, int frame_count) {
  auto* counter = static_cast<t_test_counter*>(module);
  counter->frames.push_back(frame_count);
  counter->gains.push_back(counter->gain.GetPositionFloat());
  if (counter->frames.size() == 1 && g_synth && g_synth->during_first_sub_block) {
    g_synth->during_first_sub_block();
  }
}

int CounterReceive(t_module* module, t_message* message) {
  auto* counter = static_cast<t_test_counter*>(module);
  if (message->kind == message_heap_text && message->parameter_id == 9) {
    // Voice copies come first and copy the text; the master takes it over, so the synth must
    // not free it again.
    char* text = reinterpret_cast<char*>(message->value);
    counter->kept_texts.emplace_back(text ? text : "");
    if (!module->master) {
      std::free(text);
      message->value = 0;
    }
  }
  counter->marked.push_back(g_synth && g_synth->IsMarkedEdit());
  if (counter->delivery_order) counter->delivery_order->push_back(module);
  return module_default_receive_message(module, message);
}

class SynthTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_synth = &synth_;
    context_ = midi_context_create();
    ASSERT_TRUE(synth_.Init(0, reinterpret_cast<intptr_t>(this), &notifier_, &queue_, 44100,
                            context_, nullptr, 4, 2, 1));
  }
  void TearDown() override {
    synth_.Release();
    midi_context_destroy(context_);
    g_synth = nullptr;
  }

  void Controller(int channel_slot, int controller, int value) {
    midi_context_add_event(context_, t_midi_event{0, static_cast<uint8_t>(0xB0 | channel_slot),
                                                  static_cast<uint8_t>(controller),
                                                  static_cast<uint8_t>(value)});
  }
  // One block on the audio thread, then the port manager's end of block.
  void Block(int frames) {
    KivRealtimeThreadScope audio_thread;
    synth_.Process(context_, outputs_, frames, nullptr);
    midi_context_clear(context_);
  }
  void QueueGain(float position) {
    t_message message = message_make(message_float, 1, kCounterId, 0);
    message_set_float(&message, position);
    ASSERT_TRUE(queue_.Push(message));
  }
  const std::vector<std::string> kCounterPath{"pm", "Counter"};

  ScriptedInteraction interaction_;
  CollectingWriter notifier_;
  KivSimpleSynthQueue queue_;
  MidiContext* context_ = nullptr;
  float left_[16] = {}, right_[16] = {};
  float* outputs_[2] = {left_, right_};
  TestSynth synth_;
};

TEST_F(SynthTest, InitCollectsPortsAndIds) {
  EXPECT_EQ(synth_.GetRootModule()->id, 1);
  EXPECT_EQ(synth_.GetModule(kCounterId), synth_.counter);
  EXPECT_EQ(synth_.GetModule(2), synth_.voice);
  EXPECT_EQ(synth_.GetCallerValue2(), reinterpret_cast<intptr_t>(this));
  EXPECT_EQ(synth_.GetKeyboardValue(), 2);
  // The MIDI port got the context and its channel (3, slot 2) is listened to.
  EXPECT_EQ(synth_.counter->midi_context, context_);
  EXPECT_EQ(context_->reference_counts[2], 1);
  EXPECT_EQ(synth_.FindModuleByPath(kCounterPath), synth_.counter);
  EXPECT_EQ(synth_.GetModulePath(synth_.output), (std::vector<std::string>{"pm", "Out"}));
}

TEST_F(SynthTest, BlocksRunInSubBlocksOfAtMost1024) {
  Block(2500);
  EXPECT_EQ(synth_.counter->frames, (std::vector<int>{1024, 1024, 452}));
  EXPECT_EQ(synth_.voice->frames, (std::vector<int>{1024, 1024, 452}));
  EXPECT_EQ(synth_.output->outputs, outputs_);
  EXPECT_EQ(synth_.output->attached, 1);  // once per block

  // A block of 0 frames runs nothing but still drains the queue and drives the links.
  synth_.counter->frames.clear();
  ASSERT_NE(synth_.AddMidiLink(context_, kCounterPath, 2, 7, 3, 0, 1), nullptr);
  QueueGain(64);
  Controller(2, 7, 127);
  Block(0);
  EXPECT_TRUE(synth_.counter->frames.empty());
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 1), 64);
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 2), 7);
}

TEST_F(SynthTest, QueuedMessageWaitsForTheNextBlock) {
  synth_.during_first_sub_block = [this] { QueueGain(100); };
  Block(2500);
  EXPECT_EQ(synth_.counter->gains, (std::vector<float>{0, 0, 0}));
  synth_.during_first_sub_block = nullptr;
  Block(1024);
  ASSERT_EQ(synth_.counter->gains.size(), 4u);
  EXPECT_FLOAT_EQ(synth_.counter->gains[3], 100);
  EXPECT_FLOAT_EQ(synth_.voice->gains[3], 100);  // the voice copy follows its master
  // Kind 0 is ignored.
  ASSERT_TRUE(queue_.Push(message_make(message_empty, 1, kCounterId, 5)));
  Block(16);
  EXPECT_FLOAT_EQ(synth_.counter->gains.back(), 100);
}

TEST_F(SynthTest, LinkedControllerActsAfterTheBlocksLastSubBlock) {
  ASSERT_NE(synth_.AddMidiLink(context_, kCounterPath, 1, 7, 3, 0.0f, 1.0f), nullptr);
  EXPECT_EQ(context_->reference_counts[2], 2);
  Controller(2, 7, 127);
  Block(2500);
  EXPECT_EQ(synth_.counter->gains, (std::vector<float>{0, 0, 0}));
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 1), 127);
  ASSERT_FALSE(notifier_.posted.empty());
  const t_message& report = notifier_.posted.back();
  EXPECT_EQ(report.kind, message_int);
  EXPECT_EQ(report.module_id, kCounterId);
  EXPECT_EQ(report.parameter_id, 1);
  EXPECT_EQ(report.value, 127);

  // Links made for the omni channel follow the selected channel (slot 0).
  ASSERT_NE(synth_.AddMidiLink(context_, kCounterPath, 1, 10, 17, 0.0f, 1.0f), nullptr);
  Controller(0, 10, 0);
  Block(16);
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 1), 0);
}

TEST_F(SynthTest, LearnLinksTheChangedControllerAndDisarms) {
  synth_.SetCurrentParameter(kCounterId, 1);
  synth_.StartMidiLearn(context_);
  EXPECT_TRUE(synth_.IsMidiLearnArmed());
  for (int slot = 0; slot < 16; ++slot) EXPECT_NE(midi_context_get_channel(context_, slot), nullptr);

  // A change on the omni state alone makes no link.
  midi_channel_state_feed(midi_context_get_channel(context_, kMidiOmniSlot),
                          t_midi_event{0, 0xB0, 7, 10});
  Block(16);
  EXPECT_TRUE(synth_.IsMidiLearnArmed());
  EXPECT_FALSE(synth_.IsCurrentParameterLinked());

  Controller(4, 21, 90);
  Controller(4, 22, 90);
  Block(16);
  EXPECT_FALSE(synth_.IsMidiLearnArmed());
  std::vector<t_midi_link_export> links;
  synth_.ExportMidiLinks(&links);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].channel, 5);
  EXPECT_EQ(links[0].controller, 21);
  EXPECT_EQ(links[0].minimum, 0.0f);
  EXPECT_EQ(links[0].maximum, 1.0f);
  EXPECT_EQ(links[0].type_name, "test_counter");
  EXPECT_EQ(links[0].path, kCounterPath);
  // Listening to every channel ended; the link keeps its own.
  EXPECT_EQ(context_->reference_counts[4], 1);
  EXPECT_EQ(context_->reference_counts[1], 0);
  EXPECT_EQ(context_->reference_counts[0], 1);
  EXPECT_EQ(context_->reference_counts[2], 1);
  EXPECT_TRUE(interaction_.boxes.empty());
}

TEST_F(SynthTest, LearnAndForgetOnTheAudioThreadShowNoBox) {
  synth_.SetCurrentParameter(99, 1);  // no such module: the link is refused
  synth_.StartMidiLearn(context_);
  Controller(2, 7, 1);
  Block(16);
  EXPECT_FALSE(synth_.IsMidiLearnArmed());
  // Also when a subclass runs the links from its own block on an unmarked thread.
  synth_.StartMidiLearn(context_);
  Controller(2, 7, 2);
  synth_.ProcessMidiLinks(context_);
  midi_context_clear(context_);
  EXPECT_FALSE(synth_.IsMidiLearnArmed());
  EXPECT_FALSE(synth_.IsCurrentParameterLinked());
  synth_.StartMidiForget(context_);
  Block(16);
  EXPECT_FALSE(synth_.IsMidiForgetArmed());
  EXPECT_TRUE(interaction_.boxes.empty());
  EXPECT_EQ(context_->reference_counts[2], 1);
  EXPECT_EQ(context_->reference_counts[5], 0);
}

TEST_F(SynthTest, ForgetRemovesTheParametersLinksAtTheBlockEnd) {
  synth_.AddMidiLink(context_, kCounterPath, 1, 7, 3, 0, 1);
  synth_.AddMidiLink(context_, kCounterPath, 1, 8, 17, 0, 1);
  synth_.AddMidiLink(context_, kCounterPath, 2, 9, 3, 0, 1);
  synth_.SetCurrentParameter(kCounterId, 1);
  synth_.StartMidiLearn(context_);
  synth_.StartMidiForget(context_);  // cancels learn
  EXPECT_FALSE(synth_.IsMidiLearnArmed());
  Block(16);
  EXPECT_FALSE(synth_.IsMidiForgetArmed());
  EXPECT_FALSE(synth_.IsCurrentParameterLinked());
  std::vector<t_midi_link_export> links;
  synth_.ExportMidiLinks(&links);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].parameter_id, 2);
  EXPECT_EQ(context_->reference_counts[2], 2);  // the port and the remaining link
  EXPECT_EQ(context_->reference_counts[kMidiOmniSlot], 1);
  EXPECT_EQ(context_->reference_counts[7], 0);
}

TEST_F(SynthTest, LinkTextFromOutsideIsCheckedBeforeUse) {
  struct Case {
    int channel;
    int controller;
  };
  for (const Case& c : {Case{0, 7}, Case{99, 7}, Case{-1, 7}, Case{3, -5}, Case{3, 200}}) {
    EXPECT_EQ(synth_.AddMidiLink(context_, kCounterPath, 1, c.controller, c.channel, 0, 1),
              nullptr);
  }
  EXPECT_EQ(synth_.AddMidiLink(context_, {"pm", "Nobody"}, 1, 7, 3, 0, 1), nullptr);
  EXPECT_FALSE(synth_.RemoveMidiLink(context_, kCounterPath, 1, 99, 7));
  EXPECT_FALSE(synth_.RemoveMidiLink(context_, kCounterPath, 1, 3, -5));
  for (int slot = 0; slot < kMidiChannelSlots; ++slot) {
    EXPECT_EQ(context_->reference_counts[slot], slot == 0 || slot == 2 || slot == 16 ? 1 : 0);
  }
  EXPECT_EQ(interaction_.boxes.size(), 5u);  // the refusals are reported

  // Minimum 100 is taken as 1: no position beyond the control range (an inverted link ends
  // 0.3 below 127).
  ASSERT_NE(synth_.AddMidiLink(context_, kCounterPath, 1, 7, 3, 100.0f, 0.0f), nullptr);
  Controller(2, 7, 0);
  Block(16);
  EXPECT_NEAR(synth_.counter->gain.GetPositionFloat(), 126.7f, 1e-3);

  // A change keeps the channel references balanced; a refused change keeps the link.
  EXPECT_TRUE(synth_.ChangeMidiLink(context_, kCounterPath, 1, 3, 7, 1, 9, 7, 0, 1));
  EXPECT_EQ(context_->reference_counts[2], 1);
  EXPECT_EQ(context_->reference_counts[8], 1);
  EXPECT_FALSE(synth_.ChangeMidiLink(context_, kCounterPath, 1, 9, 7, 1, 0, 7, 0, 1));
  EXPECT_TRUE(synth_.RemoveMidiLink(context_, kCounterPath, 1, 9, 7));
  EXPECT_EQ(context_->reference_counts[8], 0);
}

TEST_F(SynthTest, LinkRangeFromTheCurrentPosition) {
  synth_.AddMidiLink(context_, kCounterPath, 1, 7, 3, 0, 1);
  synth_.SetCurrentParameter(kCounterId, 1);
  EXPECT_TRUE(synth_.IsCurrentParameterLinked());
  synth_.SetParameterFloat(kCounterId, 1, 64);
  synth_.SetLinkMinimumFromCurrent();
  synth_.SetParameterFloat(kCounterId, 1, 127);
  synth_.SetLinkMaximumFromCurrent();
  Controller(2, 7, 0);
  Block(16);
  EXPECT_NEAR(synth_.counter->gain.GetPositionFloat(), 64.4f, 1e-3);
  Controller(2, 7, 127);
  Block(16);
  // The link's rounding offset would carry it to 127.4: positions stop at the end.
  EXPECT_EQ(synth_.counter->gain.GetPositionFloat(), 127.0f);
}

TEST_F(SynthTest, MarkedEditIsFlaggedDuringItsDelivery) {
  std::vector<t_module*> order;
  synth_.counter->delivery_order = &order;
  synth_.voice->delivery_order = &order;
  synth_.SetParameterFloat(static_cast<int>(0x80000005u), 1, 42);
  EXPECT_EQ(synth_.counter->marked, (std::vector<bool>{true}));
  EXPECT_EQ(synth_.voice->marked, (std::vector<bool>{true}));
  EXPECT_EQ(order, (std::vector<t_module*>{synth_.voice, synth_.counter}));
  EXPECT_FALSE(synth_.IsMarkedEdit());
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 1), 42);
  synth_.SetParameterInt(kCounterId, 2, 5);
  EXPECT_EQ(synth_.counter->marked.back(), false);
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 2), 5);
  synth_.SetParameterString(kCounterId, 2, "text");  // kind 4: the parameter ignores it
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 2), 5);
  // An id of no module delivers nothing, also one that would reach the counter if it were cut
  // to 12 bits or taken without its sign.
  const size_t received = synth_.counter->marked.size() + synth_.voice->marked.size();
  for (int absent : {77, -77, kCounterId + 4096, kCounterId - 4096, -kCounterId}) {
    synth_.SetParameterInt(absent, 2, 6);
    synth_.SetParameterFloat(absent, 1, 99);
  }
  EXPECT_EQ(synth_.counter->marked.size() + synth_.voice->marked.size(), received);
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 1), 42);
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 2), 5);
  EXPECT_EQ(synth_.GetParameter(77, 1), 0);
  EXPECT_EQ(synth_.GetParameter(kCounterId, 9), 0);
  EXPECT_EQ(synth_.GetParameterObject(kCounterId, 1), &synth_.counter->gain);
  EXPECT_EQ(synth_.GetParameterObject(kCounterId, 9), nullptr);
  EXPECT_EQ(synth_.GetParameterObject(-3, 1), nullptr);
}

TEST_F(SynthTest, NotifyAllParametersReportsEveryPublicParameterOnce) {
  synth_.SetParameterFloat(kCounterId, 1, 30);
  module_set_locked(synth_.counter, 1);
  for (bool enforced : {true, false}) {
    if (enforced) synth_.EnforceLocks(); else synth_.IgnoreLocks();
    std::ostringstream before;
    synth_.WriteModuleState(1, before);
    notifier_.posted.clear();
    synth_.NotifyAllParameters();
    std::vector<std::pair<int, int>> reported;
    for (const t_message& m : notifier_.posted) reported.emplace_back(m.module_id, m.parameter_id);
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{kCounterId, 1}, {kCounterId, 2}}));
    std::ostringstream after;
    synth_.WriteModuleState(1, after);
    EXPECT_EQ(before.str(), after.str());
    EXPECT_EQ(synth_.AreLocksEnforced(), enforced);
    EXPECT_EQ(synth_.counter->lock_enforced, enforced ? 1 : 0);
  }
  std::ostringstream skeleton;
  synth_.WriteModuleSkeleton(skeleton, synth_.GetRootModule());
  EXPECT_EQ(skeleton.str(),
            "main_synth pm version 1 {\n"
            "  test_counter Counter version 1 {\n"
            "  }\n"
            "  test_output Out version 1 {\n"
            "  }\n"
            "}\n");
}

TEST_F(SynthTest, StateReadsWritesAndReset) {
  std::istringstream text("test_counter Counter version 1\n{\n gain 0.5\n}\n");
  EXPECT_EQ(synth_.ReadModuleState(kCounterId, text, true), 0);
  EXPECT_FLOAT_EQ(synth_.GetParameter(kCounterId, 1), 64);  // the linear middle
  EXPECT_EQ(synth_.counter->resets, 0);
  std::istringstream root_text("main_synth pm version 1\n{\n}\n");
  EXPECT_EQ(synth_.ReadModuleState(1, root_text, false), 0);
  EXPECT_EQ(synth_.counter->resets, 0);
  std::istringstream again("main_synth pm version 1\n{\n}\n");
  EXPECT_EQ(synth_.ReadModuleState(1, again, true), 0);
  EXPECT_EQ(synth_.counter->resets, 1);
  EXPECT_EQ(synth_.voice->resets, 1);
  std::istringstream none("");
  std::ostringstream out;
  EXPECT_EQ(synth_.ReadModuleState(42, none, true), -1);
  EXPECT_EQ(synth_.WriteModuleState(42, out), -1);
  EXPECT_EQ(synth_.ReadModuleStateEx(42, none, nullptr), -1);
  EXPECT_EQ(synth_.WriteModuleStateEx(42, out, 0), -1);
  EXPECT_EQ(synth_.WriteModuleState(kCounterId, out), 0);
  EXPECT_NE(out.str().find("gain 0.5"), std::string::npos);
}

// A text sent from the GUI passes to its receiver: what no receiver keeps is freed after
// delivery, also for an id of no module; a text its sender keeps is never freed.
TEST_F(SynthTest, QueuedTextsAreFreedUnlessTheReceiverKeepsThem) {
  std::string senders_text = "kept by the sender";
  const t_message messages[] = {
      message_make(message_heap_text, 2, kCounterId,
                   reinterpret_cast<intptr_t>(kiv_strdup("for a parameter without texts"))),
      message_make(message_heap_text, 9, kCounterId,
                   reinterpret_cast<intptr_t>(kiv_strdup("taken over"))),
      message_make(message_heap_text, 1, 77, reinterpret_cast<intptr_t>(kiv_strdup("nobody"))),
      t_message{message_string_object, 1, kCounterId,
                reinterpret_cast<intptr_t>(new std::string(100, 'o')), 1},
      t_message{message_string_object, 1, 77, reinterpret_cast<intptr_t>(new std::string("x")),
                1},
      t_message{message_string_object, 1, kCounterId,
                reinterpret_cast<intptr_t>(&senders_text), 0},
  };
  for (const t_message& message : messages) ASSERT_TRUE(queue_.Push(message));
  Block(16);
  // The sanitizer's leak check sees a text left behind; a double or wrong free fails at once.
  EXPECT_EQ(synth_.counter->kept_texts, (std::vector<std::string>{"taken over"}));
  EXPECT_EQ(synth_.voice->kept_texts, (std::vector<std::string>{"taken over"}));
  EXPECT_EQ(senders_text, "kept by the sender");
}

// A link is made together with listening to its channel, or not at all; so a later remove never
// gives back a reference that the add did not take (here the port's, on channel 3).
TEST_F(SynthTest, ALinkIsMadeOnlyWithItsChannel) {
  std::vector<t_midi_link_export> links;
  EXPECT_EQ(synth_.AddMidiLink(nullptr, kCounterPath, 1, 7, 3, 0, 1), nullptr);
  synth_.ExportMidiLinks(&links);
  EXPECT_TRUE(links.empty());
  EXPECT_FALSE(synth_.RemoveMidiLink(context_, kCounterPath, 1, 3, 7));
  EXPECT_EQ(context_->reference_counts[2], 1);
  EXPECT_NE(midi_context_get_channel(context_, 2), nullptr);

  // Memory runs out for the link (first) or for channel 5's state (second).
  for (int allocations_before : {0, 1}) {
    engine_memory_fail_after(allocations_before);
    EXPECT_EQ(synth_.AddMidiLink(context_, kCounterPath, 1, 7, 5, 0, 1), nullptr);
    EXPECT_FALSE(engine_memory_failure_pending());
    engine_memory_fail_after(-1);
    synth_.ExportMidiLinks(&links);
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(context_->reference_counts[4], 0);
  }
  MidiChannelState* state = synth_.AddMidiLink(context_, kCounterPath, 1, 7, 5, 0, 1);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state, midi_context_get_channel(context_, 4));
  EXPECT_EQ(context_->reference_counts[4], 1);

  // A change to a channel that cannot be listened to keeps the link where it was.
  engine_memory_fail_after(1);
  EXPECT_FALSE(synth_.ChangeMidiLink(context_, kCounterPath, 1, 5, 7, 1, 9, 7, 0, 1));
  engine_memory_fail_after(-1);
  EXPECT_EQ(context_->reference_counts[4], 1);
  EXPECT_EQ(context_->reference_counts[8], 0);
  EXPECT_TRUE(synth_.RemoveMidiLink(context_, kCounterPath, 1, 5, 7));
  EXPECT_EQ(context_->reference_counts[4], 0);
}

// Learn and forget armed when the synth goes give back the channels they listen to.
TEST_F(SynthTest, ReleaseEndsLearnAndForgetWithTheirChannels) {
  auto expect_only_own_channels = [this] {
    for (int slot = 0; slot < kMidiChannelSlots; ++slot) {
      const int expected = slot == 0 || slot == 2 || slot == kMidiOmniSlot ? 1 : 0;
      EXPECT_EQ(context_->reference_counts[slot], expected) << slot;
    }
  };
  synth_.SetCurrentParameter(kCounterId, 1);
  synth_.StartMidiLearn(context_);
  EXPECT_EQ(context_->reference_counts[5], 1);
  synth_.Release();
  expect_only_own_channels();  // the port's channel 3 stays, as after any release
  EXPECT_EQ(midi_context_get_channel(context_, 5), nullptr);

  {
    TestSynth other;
    g_synth = &other;
    ASSERT_TRUE(other.Init(0, 0, &notifier_, &queue_, 44100, nullptr, nullptr, 1, 0, 1));
    other.SetCurrentParameter(kCounterId, 1);
    other.StartMidiForget(context_);
    EXPECT_EQ(context_->reference_counts[5], 1);
  }  // destroyed while armed
  g_synth = &synth_;
  expect_only_own_channels();
}

class FailingSynth : public TestSynth {
 public:
  FailingSynth() { fail_build = true; }
};

// A failed build leaves nothing behind (the leak checker watches the records made so far).
TEST(Synth, FailedInitFreesWhatItMade) {
  FailingSynth synth;
  KivSimpleSynthQueue queue;
  CollectingWriter notifier;
  EXPECT_FALSE(synth.Init(0, 0, &notifier, &queue, 48000, nullptr, nullptr, 1, 0, 1));
  EXPECT_EQ(synth.GetRootModule(), nullptr);
  EXPECT_EQ(synth.GetModule(1), nullptr);
  synth.Release();
}

// Memory runs out at each allocation of Init in turn: Init either succeeds with every input and
// output ready to run, or fails leaving nothing behind (the leak checker watches) and every MIDI
// channel as it was.
TEST(Synth, InitFailsCleanlyWhereverMemoryRunsOut) {
  ScriptedInteraction interaction;
  KivSimpleSynthQueue queue;
  bool succeeded_after_a_failure = false;
  for (int allocations_before = 0;; ++allocations_before) {
    MidiContext* context = midi_context_create();
    ASSERT_NE(context, nullptr);
    WobbleSynth synth;
    engine_memory_fail_after(allocations_before);
    const bool initialised = synth.Init(0, 0, nullptr, &queue, 44100, context, nullptr, 1, 0, 3);
    const bool failure_happened = !engine_memory_failure_pending();
    engine_memory_fail_after(-1);
    if (initialised) {
      for (t_wobble* wobble : {synth.left, synth.right}) {
        EXPECT_TRUE(module_io_complete(wobble)) << allocations_before;
      }
      EXPECT_EQ(context->reference_counts[1], 1) << allocations_before;
      float left[64], right[64];
      float* outputs[2] = {left, right};
      synth.Process(context, outputs, 64, nullptr);
      succeeded_after_a_failure = succeeded_after_a_failure || failure_happened;
    } else {
      EXPECT_TRUE(failure_happened) << allocations_before;
      EXPECT_EQ(synth.GetRootModule(), nullptr);
      EXPECT_EQ(synth.GetModule(1), nullptr);
      for (int slot = 1; slot < kMidiOmniSlot; ++slot) {
        EXPECT_EQ(context->reference_counts[slot], 0) << allocations_before << " " << slot;
      }
    }
    synth.Release();
    midi_context_destroy(context);
    if (!failure_happened) break;  // every allocation of Init has failed once
  }
  EXPECT_FALSE(succeeded_after_a_failure);
}

}  // namespace
