// The instrument graph: its fixed ids and voice copies, the texts it reads while it is built,
// voice holding, and the skipping of silent voices and effect tails.
#include "modules/analog/graph/lyrant_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_synth_queue.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modules/analog/graph/prepatched_preset_modify_msg.h"
#include "modules/analog/effects/soundboard.h"
#include "tests/modular/test_modules.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/state_text_moved.h"

namespace {

using M = LyrantModule;
using V = LyrantVoiceModule;

constexpr int kStringId = 606;
constexpr int kFilterId = 608;
constexpr int kExciterOn = 11;
constexpr int kDamperOn = 44;

// A synth as a host runs it: an omni MIDI context, host buffers, blocks under the guard.
class SynthRig {
 public:
  explicit SynthRig(int voices, int sample_rate = 44100, KivGuiQueueWriter* writer = nullptr)
      : rate(sample_rate) {
    context_ = midi_context_create();
    midi_context_set_omni(context_, 1);
    built = synth.Init(0, 0, writer ? writer : &notifier, &queue, sample_rate, context_, nullptr,
                       voices, 2, 7);
  }
  ~SynthRig() {
    synth.Release();
    midi_context_destroy(context_);
  }

  void Note(int note, int velocity) {
    midi_context_add_event(context_, t_midi_event{0, 0x90, static_cast<uint8_t>(note),
                                                  static_cast<uint8_t>(velocity)});
  }

  void Block(int frames = 1024) {
    float* outputs[2] = {left, right};
    {
      KivFpuGuard guard;
      synth.Process(context_, outputs, frames, nullptr);
    }
    midi_context_clear(context_);
    for (t_message& message : notifier.posted) message_free_text(&message);
    notifier.posted.clear();
  }

  // The index of the one active voice, -1 for none.
  int ActiveVoice() const {
    for (int v = 0; v < synth.GetVoiceCount(); ++v) {
      if (synth.GetVoiceActivity(v).active) return v;
    }
    return -1;
  }

  static const float* Output(t_module* module, int number = 1) {
    return module->io_table[module->input_count + number - 1].samples;
  }
  static float Peak(const float* samples, int frames = 1024) {
    float peak = 0;
    for (int i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
  }

  LyrantSynth synth;
  CollectingWriter notifier;
  KivSimpleSynthQueue queue;
  int rate;
  bool built = false;
  float left[1024] = {};
  float right[1024] = {};

 private:
  MidiContext* context_ = nullptr;
};

int Position(t_module* module, int parameter_id) {
  t_message message{};
  EXPECT_EQ(module->slots.get_parameter(module, parameter_id, &message), 0) << parameter_id;
  return message.kind == message_float ? static_cast<int>(message_get_float(message))
                                       : static_cast<int>(message.value);
}

float Value(t_module* module, const char* name) {
  t_parameter_node* node = module_find_parameter_by_name(module, name);
  EXPECT_NE(node, nullptr) << name;
  return node ? node->parameter->GetValue() : NAN;
}

int CloneCount(const t_module* module) {
  int count = 0;
  for (const t_clone_node* node = module->clones; node; node = node->next) ++count;
  return count;
}

TEST(LyrantSynthGraph, FixedIdsWhateverTheVoiceCountAndPrivateVoiceCopies) {
  const char* const names[kLyrantModuleCount] = {
      "Clock", "Keyboard", "Gate_Mixer", "Filter_Lfo", "Portamento", "Vibrato",
      "String_And_Excitators", "Filter_Env", "Filter", "Polymixer", "Polymixer2", "Soundboard",
      "Body", "Signal_Led", "Distortion", "Distortion_Right", "Eq", "Eq_Right", "Chorus",
      "Delay", "Reverb", "Effects", "Volume", "Stereo_Out", "Recorder", "Left_Level",
      "Right_Level"};
  const std::vector<int> private_ids = {602, 609, 610, 615, 617};
  struct Case {
    int asked;
    int voices;
  };
  for (const Case c : {Case{1, 1}, Case{8, 8}, Case{32, 32}, Case{0, 1}, Case{40, 32}}) {
    SynthRig rig(c.asked);
    ASSERT_TRUE(rig.built) << c.asked;
    LyrantSynth& synth = rig.synth;
    EXPECT_EQ(synth.GetVoiceCount(), c.voices);
    EXPECT_EQ(synth.GetRootModule()->id, 1);
    EXPECT_STREQ(synth.GetRootModule()->instance_name, "pm");
    for (int i = 0; i < kLyrantModuleCount; ++i) {
      const int id = synth.GetModuleId(static_cast<LyrantModule>(i));
      ASSERT_EQ(id, 600 + i);
      t_module* module = synth.GetModule(id);
      ASSERT_NE(module, nullptr) << id;
      EXPECT_STREQ(module->instance_name, names[i]);
      const bool is_private =
          std::find(private_ids.begin(), private_ids.end(), id) != private_ids.end();
      EXPECT_EQ(module->is_public, is_private ? 0 : 1) << names[i];
    }
    // Voice v's copies: private clones of the first voice's modules, named with "_v", with ids
    // from the counter (after the root's 1, below the fixed ones).
    const char* const kinds[kLyrantVoiceModuleCount] = {"Portamento", "Vibrato",
                                                        "String_And_Excitators", "Filter_Env",
                                                        "Filter"};
    for (int kind = 0; kind < kLyrantVoiceModuleCount; ++kind) {
      t_module* first = synth.GetVoiceModule(static_cast<V>(kind), 0);
      EXPECT_EQ(CloneCount(first), c.voices - 1);
      for (int v = 1; v < c.voices; ++v) {
        t_module* copy = synth.GetVoiceModule(static_cast<V>(kind), v);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->master, first);
        EXPECT_EQ(copy->is_public, 0);
        EXPECT_GT(copy->id, 1);
        EXPECT_LT(copy->id, 600);
        EXPECT_EQ(std::string(copy->instance_name),
                  std::string(kinds[kind]) + "_" + std::to_string(v));
      }
    }
    EXPECT_EQ(synth.GetVoiceModule(V::filter, c.voices), nullptr);
    t_module* volume_1 = module_find_by_name(synth.GetRootModule(), "Volume_1");
    ASSERT_NE(volume_1, nullptr);
    EXPECT_EQ(volume_1->master, synth.GetModule(622));
    EXPECT_EQ(volume_1->is_public, 0);
    EXPECT_LT(volume_1->id, 600);
    EXPECT_EQ(synth.GetModule(615)->master, synth.GetModule(614));
    EXPECT_EQ(synth.GetModule(617)->master, synth.GetModule(616));
  }
}

// The texts read while the graph is built reach every voice.
TEST(LyrantSynthGraph, BuildTextsReachEveryVoice) {
  SynthRig rig(4);
  ASSERT_TRUE(rig.built);
  for (int v : {0, 3}) {
    t_module* envelope = rig.synth.GetVoiceModule(V::filter_env, v);
    EXPECT_EQ(Value(envelope, "lin_exp"), 0);
    EXPECT_EQ(Value(envelope, "sustain_time"), 1000);
    EXPECT_EQ(Value(rig.synth.GetVoiceModule(V::filter, v), "drive"), 0);
  }
  EXPECT_EQ(Position(rig.synth.GetModule(603), 8), 64);  // the LFO's pulse width
}

TEST(LyrantSynthGraph, ParameterTextKeepsTheOnOffSwitchWhenAsked) {
  SynthRig rig(3);
  ASSERT_TRUE(rig.built);
  LyrantSynth& synth = rig.synth;
  synth.SetParameterInt(kFilterId, LyrantSynth::kOnOffParameter, 0);
  const char text[] = " on_off 1\n cutoff 500\n}\n";
  EXPECT_EQ(synth.ApplyParameterText(kFilterId, text, true), 1);
  for (int v = 0; v < 3; ++v) {
    t_module* filter = synth.GetVoiceModule(V::filter, v);
    EXPECT_EQ(Position(filter, LyrantSynth::kOnOffParameter), 0) << v;
    EXPECT_FLOAT_EQ(Value(filter, "cutoff"), 500) << v;
  }
  EXPECT_EQ(synth.ApplyParameterText(kFilterId, text, false), 1);
  for (int v = 0; v < 3; ++v) {
    EXPECT_EQ(Position(synth.GetVoiceModule(V::filter, v), LyrantSynth::kOnOffParameter), 1);
  }
  EXPECT_EQ(synth.ApplyParameterText(999, text, true), 0);
}

TEST(LyrantSynthGraph, SoundboardDiffusionReturnsAfterEveryStateRead) {
  SynthRig rig(2);
  ASSERT_TRUE(rig.built);
  t_module* board = rig.synth.GetModule(611);
  std::istringstream own(" diffusion 0.9\n}\n");
  EXPECT_EQ(rig.synth.ReadModuleState(611, own, false), 0);
  EXPECT_EQ(Position(board, soundboard_diffusion), 38);
  std::ostringstream whole;
  rig.synth.WriteModuleState(1, whole);
  rig.synth.SetParameterInt(611, soundboard_diffusion, 100);
  std::istringstream back(whole.str());
  rig.synth.ReadModuleState(1, back, true);
  EXPECT_EQ(Position(board, soundboard_diffusion), 38);
  EXPECT_EQ(rig.synth.ReadModuleState(4000, back, false), -1);
}

std::string WholeState(LyrantSynth& synth) {
  std::ostringstream text;
  synth.WriteModuleState(1, text);
  return text.str();
}

void ReadWhole(LyrantSynth& synth, const std::string& text) {
  std::istringstream stream(text);
  ASSERT_EQ(synth.ReadModuleState(1, stream, true), 0);
}

// A preset text sets what it leaves out to what a new instrument has, so a preset sounds the
// same whatever was loaded before it. Locked sections keep their values through both.
TEST(LyrantSynthGraph, APresetLeavesOnlyNewInstrumentValuesBehind) {
  const std::string partial =
      "main_synth pm version 1\n{\n  string_machine String_And_Excitators version 1\n  {\n"
      "     exxcitator_type 0\n     bow_force 0.2\n  }\n  eq_3band Eq version 1\n  {\n"
      "     low_gain 2\n  }\n}\n";
  SynthRig fresh(2);
  SynthRig used(2);
  ASSERT_TRUE(fresh.built && used.built);
  const std::string moved = state_text_every_value_moved(WholeState(used.synth));
  ASSERT_NE(moved, WholeState(used.synth));
  ReadWhole(used.synth, moved);
  ASSERT_NE(WholeState(used.synth), WholeState(fresh.synth));
  ReadWhole(fresh.synth, partial);
  ReadWhole(used.synth, partial);
  EXPECT_EQ(WholeState(used.synth), WholeState(fresh.synth));
  for (V kind : {V::string, V::filter, V::filter_env}) {
    std::ostringstream first, second;
    t_module* a = used.synth.GetVoiceModule(kind, 1);
    t_module* b = fresh.synth.GetVoiceModule(kind, 1);
    a->slots.write_state(a, first, "");
    b->slots.write_state(b, second, "");
    EXPECT_EQ(first.str(), second.str()) << static_cast<int>(kind);
  }

  // A locked section keeps its values.
  t_module* eq = used.synth.GetModule(616);
  ReadWhole(used.synth, moved);
  const float moved_peak = Value(eq, "peak_gain");
  module_set_locked(eq, 1);
  ReadWhole(used.synth, partial);
  EXPECT_FLOAT_EQ(Value(eq, "peak_gain"), moved_peak);
  EXPECT_NE(Value(eq, "peak_gain"), Value(fresh.synth.GetModule(616), "peak_gain"));
}

// After a change every voice runs for 2048 frames, one silent voice per sub-block in turn;
// changes through the setters, the queue and the document's message all count.
TEST(LyrantSynthHolding, ParameterChangesKeepSilentVoicesRunningInTurn) {
  SynthRig rig(4);
  ASSERT_TRUE(rig.built);
  LyrantSynth& synth = rig.synth;
  auto counters = [&] {
    std::vector<int> values;
    for (int v = 0; v < 4; ++v) values.push_back(synth.GetHoldCounter(v));
    return values;
  };
  rig.Block();  // Init held them
  EXPECT_EQ(counters(), (std::vector<int>{1024, 2048, 2048, 2048}));
  rig.Block();
  EXPECT_EQ(counters(), (std::vector<int>{1024, 1024, 2048, 2048}));
  for (int i = 0; i < 6; ++i) rig.Block();
  EXPECT_EQ(counters(), (std::vector<int>{0, 0, 0, 0}));

  synth.SetParameterFloat(kFilterId, 2, 90.0f);
  rig.Block(256);
  EXPECT_EQ(counters(), (std::vector<int>{1792, 2048, 2048, 2048}));
  for (int i = 0; i < 32; ++i) rig.Block(256);
  EXPECT_EQ(counters(), (std::vector<int>{0, 0, 0, 0}));

  rig.queue.Push(message_make(message_int, 2, kFilterId, 80));
  rig.Block(512);
  EXPECT_EQ(counters(), (std::vector<int>{2048, 1536, 2048, 2048}));  // the turn went on
  for (int i = 0; i < 16; ++i) rig.Block(512);
  synth.OnMessage(PrepatchedPresetModifyMsg("Preset", true, false));
  rig.Block(1024);
  EXPECT_EQ(counters(), (std::vector<int>{2048, 2048, 1024, 2048}));
  synth.OnMessage(KivSubjectDiedMsg(nullptr));  // any other message holds nothing
  for (int i = 0; i < 8; ++i) rig.Block();
  EXPECT_EQ(counters(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(synth.GetActiveVoiceCount(), 0);
}

// A held key keeps its voice however quiet it is; once released and silent, the voice turns
// inactive within the hold of 4000 frames, and its outputs read zero from the next sub-block on.
TEST(LyrantSynthVoices, AHeldVoiceStaysAndASilentReleasedOneStops) {
  SynthRig rig(4);
  ASSERT_TRUE(rig.built);
  rig.synth.SetParameterInt(kStringId, kExciterOn, 0);  // a string nobody plays is silent
  rig.Note(60, 100);
  rig.Block();
  const int voice = rig.ActiveVoice();
  ASSERT_GE(voice, 0);
  for (int i = 0; i < 12; ++i) {
    rig.Block();
    ASSERT_TRUE(rig.synth.GetVoiceActivity(voice).active) << i;
  }
  EXPECT_EQ(rig.synth.GetActiveVoiceCount(), 1);
  rig.Note(60, 0);
  rig.Block();
  EXPECT_TRUE(rig.synth.GetVoiceActivity(voice).active);
  int blocks = 1;
  while (rig.synth.GetVoiceActivity(voice).active && blocks < 10) {
    rig.Block();
    ++blocks;
  }
  EXPECT_LE(blocks, 4);
  EXPECT_EQ(rig.synth.GetActiveVoiceCount(), 0);
  rig.Block();
  EXPECT_EQ(SynthRig::Peak(SynthRig::Output(rig.synth.GetVoiceModule(V::string, voice)),
                           Synth::kSubBlockSize),
            0.0f);
  EXPECT_EQ(SynthRig::Peak(SynthRig::Output(rig.synth.GetVoiceModule(V::filter, voice)),
                           Synth::kSubBlockSize),
            0.0f);
}

// A released voice is switched off only once what it still adds is inaudible: its output has
// stayed below 1e-5 of full scale (-100 dB, a magnitude) for the 4000 frames of the hold. High
// and low notes, with the damper on, keep the whole of their release until then.
TEST(LyrantSynthVoices, AReleasedVoiceStopsOnlyOnceItIsInaudible) {
  for (int note : {45, 93}) {
    SynthRig rig(4);
    ASSERT_TRUE(rig.built);
    rig.synth.SetParameterInt(kStringId, kDamperOn, 1);
    rig.Note(note, 110);
    rig.Block();
    const int voice = rig.ActiveVoice();
    ASSERT_GE(voice, 0) << note;
    t_module* filter = rig.synth.GetVoiceModule(V::filter, voice);
    float loudest = 0;
    for (int i = 0; i < 10; ++i) {
      rig.Block();
      loudest = std::max(loudest, SynthRig::Peak(SynthRig::Output(filter)));
    }
    EXPECT_GT(loudest, 1e-3f) << note;  // far above what counts as silence
    rig.Note(note, 0);
    std::vector<float> release;
    while (rig.synth.GetVoiceActivity(voice).active && release.size() < 400 * 1024u) {
      rig.Block();
      const float* out = SynthRig::Output(filter);
      release.insert(release.end(), out, out + 1024);
    }
    ASSERT_FALSE(rig.synth.GetVoiceActivity(voice).active) << note << ": it never stopped";
    // The output ends with exact zeros, after at least the hold of near silence.
    size_t end = release.size();
    while (end > 0 && release[end - 1] == 0.0f) --end;
    ASSERT_GE(end, 4000u) << note;
    float last = 0;
    for (size_t i = end - 4000; i < end; ++i) last = std::max(last, std::fabs(release[i]));
    EXPECT_LT(last, 1e-5f) << note;
    rig.Block();
    EXPECT_EQ(SynthRig::Peak(SynthRig::Output(filter), Synth::kSubBlockSize), 0.0f) << note;
  }
}

// Without notes nothing but the clock, keyboard, LFO, volumes, meters, output and recorder run:
// the voices stay silent, the output is exactly zero, and the effect tails stop after the
// release hold of six seconds.
TEST(LyrantSynthVoices, AnIdleGraphIsSilentAndItsTailsStopAfterTheHold) {
  SynthRig rig(8, 8000);
  ASSERT_TRUE(rig.built);
  EXPECT_EQ(rig.synth.GetTailActivity(0).hold, 48000);
  int frames = 0;
  while (rig.synth.GetTailActivity(0).active && frames < 60000) {
    rig.Block();
    frames += 1024;
    ASSERT_EQ(SynthRig::Peak(rig.left), 0.0f);
    ASSERT_EQ(SynthRig::Peak(rig.right), 0.0f);
  }
  EXPECT_GT(frames, 48000);
  EXPECT_LE(frames, 48000 + 2 * 1024);
  EXPECT_FALSE(rig.synth.GetTailActivity(1).active);
  EXPECT_EQ(rig.synth.GetActiveVoiceCount(), 0);
  rig.Block();
  t_module* effects = rig.synth.GetModule(621);
  EXPECT_EQ(SynthRig::Peak(SynthRig::Output(effects, 1), Synth::kSubBlockSize), 0.0f);
  EXPECT_EQ(SynthRig::Peak(SynthRig::Output(effects, 2), Synth::kSubBlockSize), 0.0f);
  for (int v = 0; v < 8; ++v) {
    EXPECT_EQ(SynthRig::Peak(SynthRig::Output(rig.synth.GetVoiceModule(V::filter, v)),
                             Synth::kSubBlockSize),
              0.0f);
  }
}

// A note wakes the tails again; they stop six seconds after its voice fell silent.
TEST(LyrantSynthVoices, EffectTailsStopSixSecondsAfterTheLastVoice) {
  SynthRig rig(2, 8000);
  ASSERT_TRUE(rig.built);
  rig.synth.SetParameterInt(kStringId, kDamperOn, 1);
  while (rig.synth.GetTailActivity(0).active) rig.Block();
  rig.Note(64, 100);
  rig.Block();
  EXPECT_TRUE(rig.synth.GetTailActivity(0).active);
  EXPECT_TRUE(rig.synth.GetTailActivity(1).active);
  rig.Note(64, 0);
  int frames = 0;
  while (rig.synth.GetActiveVoiceCount() > 0 && frames < 80000) {
    rig.Block();
    frames += 1024;
  }
  ASSERT_EQ(rig.synth.GetActiveVoiceCount(), 0);
  frames = 0;
  while (rig.synth.GetTailActivity(0).active && frames < 80000) {
    rig.Block();
    frames += 1024;
  }
  // The countdown started in the sub-block in which the voice stopped.
  EXPECT_GE(frames, 48000 - 1024);
  EXPECT_LE(frames, 48000 + 1024);
}

// Drops what modules post (as a panel that is not open), allocating nothing.
class DroppingWriter : public KivGuiQueueWriter {
 public:
  void Post(const t_message& message) override {
    t_message dropped = message;
    message_free_text(&dropped);
  }
};

// Notes, releases, panel changes through the queue, preset switches of the effects and the
// recorder's buttons: the audio thread allocates nothing in any of them.
TEST(LyrantSynthRealtime, BlocksAllocateNothing) {
  DroppingWriter writer;
  SynthRig rig(8, 44100, &writer);
  ASSERT_TRUE(rig.built);
  rig.queue.Push(message_make(message_int, LyrantSynth::kOnOffParameter, 621, 1));
  for (int i = 0; i < 4; ++i) rig.Block();
  const size_t before = allocation_count();
  for (int round = 0; round < 3; ++round) {
    for (int note : {40, 47, 52, 59, 64, 71, 76, 83, 88}) rig.Note(note, 90);  // one stolen
    rig.queue.Push(message_make(message_int, 2, kFilterId, 30 + 40 * round));
    rig.queue.Push(message_make(message_int, 3 + round, 621, 2));  // a chorus, delay, reverb preset
    rig.queue.Push(message_make(message_int, 1, 624, 1));          // record: no file chosen yet
    rig.Block(512);
    rig.Block();
    for (int note : {40, 47, 52, 59, 64, 71, 76, 83, 88}) rig.Note(note, 0);
    rig.Block(700);
    rig.Block();
  }
  EXPECT_EQ(allocation_count() - before, 0u);
}

}  // namespace
