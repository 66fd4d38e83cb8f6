#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_interaction.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modules/analog/keyboard/pm_polyvkey.h"
#include "modules/analog/keyboard/tuning_scala.h"
#include "modules/analog/keyboard/voice_activity.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/modules/analog/keyboard/instrument_test_synth.h"
#include "tests/support/scripted_interaction.h"

namespace {

constexpr int kKeyboard = InstrumentTestSynth::kKeyboardId;

std::string Fixture(const char* name) { return std::string(LYRANT_SCALA_FIXTURES) + name; }

// Answers the open-file dialog with the next scripted path (cancels when there is none).
class ScriptedFiles : public ScriptedInteraction {
 public:
  bool ShowOpenFileDialog(KivOpenFileRequest& request) override {
    titles.push_back(request.title);
    if (paths.empty()) return false;
    request.files = paths.front();
    paths.erase(paths.begin());
    return true;
  }
  std::vector<std::string> paths;
  std::vector<std::string> titles;
};

class Keyboard : public ::testing::Test {
 protected:
  // Bend range 1/6 octave, the context's channel, `voices` voices.
  // A fresh synth (and context) each time.
  void Start(int voices = 8, bool connect_outputs = true, int open_voices = 0) {
    TearDown();
    synth_ = std::make_unique<InstrumentTestSynth>();
    context_ = midi_context_create();
    synth_->keyboard_header = " 1024 0.16666667 0 " + std::to_string(voices) + " Keyboard";
    synth_->connect_outputs = connect_outputs;
    synth_->open_keyboard_voices = open_voices;
    ASSERT_TRUE(synth_->Start(context_));
    const t_control_args args = control_args_object(&table_);
    synth_->keyboard->slots.control(synth_->keyboard, control_voice_table, &args);
    pm_polyvkey_set_synth_queue(synth_->keyboard, &synth_->queue);
    for (int v = 0; v < 32; ++v) {
      lyrant_voice_activity_init(&records_[v]);
      records_[v].shared = &table_;
    }
  }
  void TearDown() override {
    synth_.reset();
    if (context_) midi_context_destroy(context_);
    context_ = nullptr;
  }

  void Event(int offset, uint8_t status, int data1, int data2) {
    midi_context_add_event(context_, t_midi_event{offset, status, static_cast<uint8_t>(data1),
                                                  static_cast<uint8_t>(data2)});
  }
  void NoteOn(int offset, int note, int velocity = 100) { Event(offset, 0x90, note, velocity); }
  void NoteOff(int offset, int note) { Event(offset, 0x80, note, 0); }
  void Block(int frames = 1024) { synth_->Block(context_, frames); }
  void Set(int id, int position) { synth_->SetParameterInt(kKeyboard, id, position); }
  void SetFloat(int id, float position) { synth_->SetParameterFloat(kKeyboard, id, position); }

  const float* Gate(int v) { return synth_->Output(synth_->keyboard, pm_polyvkey_gate_output(v)); }
  const float* Pitch(int v) { return synth_->Output(synth_->keyboard, pm_polyvkey_pitch_output(v)); }
  const float* Velocity(int v) {
    return synth_->Output(synth_->keyboard, pm_polyvkey_velocity_output(v));
  }
  // The first sample at or after `from` where the voice's gate is high; -1 when none is.
  int GateRise(int v, int from = 0, int frames = 1024) {
    for (int s = from; s < frames; ++s) {
      if (Gate(v)[s] > 0.5f) return s;
    }
    return -1;
  }

  std::unique_ptr<InstrumentTestSynth> synth_;
  MidiContext* context_ = nullptr;
  t_voice_activity records_[32];
  t_voice_activity_table table_{records_, 0, 32};
};

TEST_F(Keyboard, PlaysNote69AtFourHundredFortyHertz) {
  Start();
  NoteOn(10, 69, 100);
  Block();
  EXPECT_EQ(Gate(0)[10 + 15], 0.0f);  // the retrigger gap
  EXPECT_EQ(GateRise(0), 26);
  EXPECT_FLOAT_EQ(Pitch(0)[100], 0.75f);
  EXPECT_FLOAT_EQ(Velocity(0)[100], 100.0f / 128);
  EXPECT_TRUE(records_[0].active);
  EXPECT_EQ(table_.active_count, 1);
  // The reference frequency's digits: 0440.0.
  const std::vector<float> digits = {0, 4, 4, 0, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_digit_thousands + i), digits[i]) << i;
  }
  NoteOff(0, 69);
  Block();
  EXPECT_EQ(Gate(0)[0], 0.0f);
}

TEST_F(Keyboard, TuningStretchTransposeErrorAndCurve) {
  Start();
  SetFloat(pm_polyvkey_stretch, 127);  // 1.008
  NoteOn(0, 69);
  NoteOn(0, 81);
  Block();
  EXPECT_NEAR(Pitch(1)[100] - Pitch(0)[100], 1.008, 1e-6);

  Set(pm_polyvkey_stretch, 64);
  Set(pm_polyvkey_tuning_int, 442 - 377);
  Set(pm_polyvkey_semitone_detune, 12 + 2);
  Set(pm_polyvkey_velocity_curve, 127);  // 2
  NoteOn(0, 57, 64);
  Block();
  EXPECT_NEAR(Pitch(2)[100], -0.25 + 2.0 / 12 + std::log2(442.0 / 440), 1e-6);
  EXPECT_NEAR(Velocity(2)[100], 0.25, 1e-6);
  // A voice already sounding moves with the tuning.
  EXPECT_NEAR(Pitch(0)[100], 0.75 + 2.0 / 12 + std::log2(442.0 / 440), 1e-6);

  // Error: up to 0.02 octave above, drawn from the synth's generator for each note.
  SetFloat(pm_polyvkey_error, 127);
  for (int note = 40; note < 45; ++note) NoteOn(0, note);
  Block();
  std::vector<double> errors;
  for (int v = 3; v < 8; ++v) {
    const int note = 40 + v - 3;
    errors.push_back(Pitch(v)[100] - ((note - 60 + 2) / 12.0 + std::log2(442.0 / 440)));
    EXPECT_GE(errors.back(), -1e-6) << note;
    EXPECT_LT(errors.back(), 0.02) << note;
  }
  EXPECT_NE(errors[0], errors[1]);
}

TEST_F(Keyboard, MonoLastNoteBringsBackTheOlderNote) {
  Start();
  Set(pm_polyvkey_mono_poly, 0);
  Block(64);
  NoteOn(0, 60);
  NoteOn(100, 64);
  NoteOff(300, 64);
  Block();
  EXPECT_EQ(GateRise(0), 16);
  EXPECT_EQ(Gate(0)[115], 0.0f);  // 64 starts with a gap
  EXPECT_FLOAT_EQ(Pitch(0)[200], 4.0f / 12);
  EXPECT_EQ(Gate(0)[315], 0.0f);  // 60 returns with a gap
  EXPECT_EQ(GateRise(0, 300), 316);
  EXPECT_FLOAT_EQ(Pitch(0)[400], 0.0f);
  for (int v = 1; v < 8; ++v) EXPECT_EQ(GateRise(v), -1) << v;
}

TEST_F(Keyboard, MonoHighAndLowNotePriority) {
  Start();
  Set(pm_polyvkey_mono_poly, 0);
  Set(pm_polyvkey_voice_mode, 0);  // highest
  Block(64);
  NoteOn(0, 64);
  NoteOn(100, 60);
  Block();
  EXPECT_FLOAT_EQ(Pitch(0)[500], 4.0f / 12);
  Set(pm_polyvkey_voice_mode, 1);  // lowest
  NoteOn(0, 62);
  Block();
  EXPECT_FLOAT_EQ(Pitch(0)[500], 0.0f);
}

TEST_F(Keyboard, AStolenVoiceIsGatedLowFor400Samples) {
  Start(2);
  NoteOn(0, 60);
  NoteOn(0, 62);
  NoteOn(500, 64);  // both busy: the oldest voice (0) is taken
  Block();
  EXPECT_EQ(Gate(0)[499], 1.0f);
  EXPECT_EQ(Gate(0)[500 + 399], 0.0f);
  EXPECT_EQ(GateRise(0, 500), 900);
  EXPECT_FLOAT_EQ(Pitch(0)[950], 4.0f / 12);
}

TEST_F(Keyboard, PitchBendGlidesOver800Samples) {
  Start();
  NoteOn(0, 60);
  Block(64);
  Event(0, 0xE0, 0x7F, 0x7F);  // 16383
  Block(1024);
  const double full = 8191.0 / 8192 / 6;
  EXPECT_NEAR(Pitch(0)[0], 0.0, 1e-7);
  EXPECT_NEAR(Pitch(0)[400], full / 2, 1e-5);
  EXPECT_NEAR(Pitch(0)[800], full, 1e-6);
  EXPECT_NEAR(Pitch(0)[1000], full, 1e-6);
  // The bend reaches every sounding voice and new ones.
  NoteOn(0, 72);
  Block(64);
  EXPECT_NEAR(Pitch(1)[10], 1 + full, 1e-6);
}

TEST_F(Keyboard, ABendStepBelowAMillionthOfAnOctaveStartsNoGlide) {
  Start();
  Set(pm_polyvkey_bend_range, 1);  // 1/127 octave: one bend step is 9.6e-7 octave
  NoteOn(0, 60);
  Event(0, 0xE0, 0x01, 0x40);  // 8193
  Block();
  EXPECT_EQ(Pitch(0)[1000], 0.0f);
  Event(0, 0xE0, 0x00, 0x60);  // 12288: a quarter of the range up
  Block();
  EXPECT_NEAR(Pitch(0)[1000], 0.5 / 127, 1e-7);
}

TEST_F(Keyboard, SustainPedalHoldsNotes) {
  Start();
  Event(0, 0xB0, 64, 127);
  NoteOn(0, 60);
  NoteOff(100, 60);
  Block();
  EXPECT_EQ(Gate(0)[1000], 1.0f);
  Event(0, 0xB0, 64, 0);
  Block();
  EXPECT_EQ(Gate(0)[0], 0.0f);
  // With do_hold_pedal off the pedal holds nothing.
  Set(pm_polyvkey_hold_pedal, 0);
  Event(0, 0xB0, 64, 127);
  NoteOn(0, 62);
  NoteOff(100, 62);
  Block();
  EXPECT_EQ(Gate(1)[1000], 0.0f);
}

TEST_F(Keyboard, AllNotesOffAndAMissingChannelSilence) {
  Start();
  NoteOn(0, 60);
  Block();
  Event(0, 0xB0, 123, 0);
  Block();
  EXPECT_EQ(Gate(0)[0], 0.0f);
  NoteOn(0, 64);
  Block();
  EXPECT_EQ(Gate(1)[1000], 1.0f);  // the voice that waited longest
  // The channel's state released by every listener: silence, and the note is forgotten rather
  // than left hanging when the state returns.
  midi_context_release_channel(context_, 0);
  midi_context_release_channel(context_, 0);
  ASSERT_EQ(midi_context_get_channel(context_, 0), nullptr);
  Block();
  EXPECT_EQ(Gate(1)[0], 0.0f);
  EXPECT_EQ(Pitch(1)[0], 0.0f);
  midi_context_acquire_channel(context_, 0);
  Block();
  EXPECT_EQ(Gate(1)[1000], 0.0f);
}

// The reset comes at the block's start: a note played earlier in the same block than the
// controller (also in an earlier sub-block) must not outlive it; one played after it sounds.
TEST_F(Keyboard, AllNotesOffLateInABlockEndsTheNotesPlayedBeforeIt) {
  Start();
  NoteOn(10, 60);
  NoteOn(1100, 62);
  Event(1500, 0xB0, 123, 0);
  NoteOn(1600, 64);
  Block(2048);
  Block();
  int sounding = 0;
  for (int v = 0; v < 8; ++v) {
    if (Gate(v)[1000] > 0.5f) {
      ++sounding;
      EXPECT_FLOAT_EQ(Pitch(v)[1000], 4.0f / 12) << v;
    }
  }
  EXPECT_EQ(sounding, 1);
}

TEST_F(Keyboard, PolyphonyStaysWithinTheCapacity) {
  Start(8);
  Set(pm_polyvkey_polyphony, 30);
  for (int n = 0; n < 12; ++n) NoteOn(0, 50 + n);
  Block();
  for (int v = 0; v < 8; ++v) EXPECT_EQ(Gate(v)[1000], 1.0f) << v;

  Set(pm_polyvkey_polyphony, 1);  // 3 voices
  for (int n = 0; n < 5; ++n) NoteOn(0, 70 + n);
  Block();
  int sounding = 0;
  for (int v = 0; v < 8; ++v) sounding += Gate(v)[1000] > 0.5f;
  EXPECT_EQ(sounding, 3);
}

TEST_F(Keyboard, UnisonCopiesFollowOneTwoAndThreeDelaysLater) {
  // The copies replay the played voice also when nothing reads the played voice's outputs.
  for (const int open_voices : {0, 1}) {
    SCOPED_TRACE(open_voices ? "played voice open" : "all wired");
    Start(8, true, open_voices);
    Set(pm_polyvkey_polyphony, 2);  // 4 voices: one played, three copies
    Set(pm_polyvkey_unison_mode, 2);
    synth_->GetParameterObject(kKeyboard, pm_polyvkey_unison_delay)->SetValue(0.1f);
    SetFloat(pm_polyvkey_unison_detune, 127);  // 1 octave, to tell the copies apart
    Block(64);
    // The rings wrap around at 131,072 samples: the note starts shortly before that.
    for (int block = 0; block < 125; ++block) Block();
    NoteOn(0, 64);
    std::vector<int> rises(4, -1);
    std::vector<float> pitches(4, 0);
    for (int block = 0; block < 16; ++block) {
      Block();
      for (int v = open_voices; v < 4; ++v) {
        const int rise = GateRise(v);
        if (rise >= 0 && rises[v] < 0) {
          rises[v] = 64 + block * 1024 + rise;
          pitches[v] = Pitch(v)[rise];
        }
      }
    }
    const int played = 64 + 16;  // the note's gate rises after the retrigger gap
    if (open_voices == 0) {
      EXPECT_EQ(rises[0], played);
    }
    EXPECT_EQ(rises[1], played + 4800);
    EXPECT_EQ(rises[2], played + 9600);
    EXPECT_EQ(rises[3], played + 14400);
    EXPECT_FLOAT_EQ(pitches[1], 4.0f / 12 + 1);
    EXPECT_FLOAT_EQ(pitches[2], 4.0f / 12 - 1);
    EXPECT_FLOAT_EQ(pitches[3], 4.0f / 12 + 2);
    EXPECT_TRUE(records_[3].active);
  }
}

TEST_F(Keyboard, FollowsTheSynthsSampleRate) {
  Start(8);
  synth_->SetSampleRate(96000);
  Set(pm_polyvkey_polyphony, 0);  // 2 voices: one played, one copy
  Set(pm_polyvkey_unison_mode, 1);
  synth_->GetParameterObject(kKeyboard, pm_polyvkey_unison_delay)->SetValue(0.05f);
  Block(64);
  NoteOn(0, 60);
  int copy_rise = -1;
  for (int block = 0; block < 8 && copy_rise < 0; ++block) {
    Block();
    const int rise = GateRise(1);
    if (rise >= 0) copy_rise = block * 1024 + rise;
  }
  EXPECT_EQ(copy_rise, 16 + 4800);  // 0.05 s at 96 kHz
}

TEST_F(Keyboard, UnisonSwitchedBackOnReplaysNothingFromBefore) {
  Start(8);
  Set(pm_polyvkey_polyphony, 2);  // 4 voices: two played, two copies
  Set(pm_polyvkey_unison_mode, 1);
  synth_->GetParameterObject(kKeyboard, pm_polyvkey_unison_delay)->SetValue(0.1f);
  NoteOn(0, 60);
  for (int block = 0; block < 8; ++block) Block();
  ASSERT_EQ(Gate(2)[1000], 1.0f);  // the copy of voice 0 sounds
  Set(pm_polyvkey_unison_mode, 0);
  Block();
  Set(pm_polyvkey_unison_mode, 1);
  for (int block = 0; block < 8; ++block) {
    Block();
    for (int s = 0; s < 1024; ++s) ASSERT_EQ(Gate(2)[s], 0.0f) << block << " " << s;
  }
}

TEST_F(Keyboard, UnisonNeedsRoomForItsCopies) {
  Start(1);
  Set(pm_polyvkey_unison_mode, 1);
  NoteOn(0, 60);
  Block();
  EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_unison_mode), 0);
  EXPECT_EQ(Gate(0)[1000], 1.0f);

  Start(2);
  Set(pm_polyvkey_unison_mode, 2);  // four copies do not fit in two voices: two do
  Block();
  EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_unison_mode), 1);
}

TEST_F(Keyboard, ResetRewritesWhatTheSynthCleared) {
  Start();
  NoteOn(0, 60);
  Block();
  Block();  // constant: nothing rewritten
  synth_->Reset();
  EXPECT_EQ(Gate(0)[1000], 0.0f);
  NoteOn(0, 62);
  Block();
  EXPECT_EQ(Gate(1)[1000], 1.0f);
  EXPECT_FLOAT_EQ(Pitch(1)[1000], 2.0f / 12);
}

TEST_F(Keyboard, ArpeggiatorDrivesTheVoices) {
  Start();
  Set(pm_polyvkey_arp_active, 1);
  Set(141, 0);                      // arp_sync: own clock
  SetFloat(142, 127);               // arp_rate: 50 steps per second
  Block(64);
  NoteOn(0, 60);
  NoteOn(0, 64);
  std::vector<float> started;
  for (int block = 0; block < 4; ++block) {
    Block();
    for (int v = 0; v < 8; ++v) {
      for (int s = 1; s < 1024; ++s) {
        if (Gate(v)[s] > 0.5f && Gate(v)[s - 1] < 0.5f) started.push_back(Pitch(v)[s]);
      }
    }
  }
  ASSERT_GE(started.size(), 3u);
  EXPECT_FLOAT_EQ(started[0], 0.0f);
  EXPECT_FLOAT_EQ(started[1], 4.0f / 12);
}

// --- Scala -------------------------------------------------------------------------------------

TEST_F(Keyboard, LoadScalaButtonPostsTheCommandForTheGuiThread) {
  Start();
  synth_->notifier.posted.clear();
  Set(pm_polyvkey_load_scala_button, 1);
  ASSERT_EQ(synth_->notifier.posted.size(), 1u);
  const t_message& message = synth_->notifier.posted[0];
  EXPECT_EQ(message.kind, message_deferred_call);
  EXPECT_EQ(message.value, reinterpret_cast<intptr_t>(&pm_polyvkey_load_scala));
  EXPECT_EQ(message.extra, reinterpret_cast<intptr_t>(synth_->keyboard));
}

TEST_F(Keyboard, LoadsAScalaFileThroughTheSynthQueue) {
  Start();
  ScriptedFiles files;
  files.paths = {Fixture("five_tritave.scl")};
  synth_->notifier.posted.clear();
  pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth_->keyboard), nullptr);
  ASSERT_EQ(files.titles, (std::vector<std::string>{"Load Scala File"}));
  EXPECT_TRUE(files.boxes.empty());
  // The name went to the panel; the tuning changes only when the audio thread takes the scale.
  ASSERT_FALSE(synth_->notifier.posted.empty());
  EXPECT_STREQ(message_get_text(synth_->notifier.posted.back()), "five_tritave.scl");
  EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_tuning_type), 0);
  NoteOn(0, 69);
  NoteOn(0, 74);
  Block();
  EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_tuning_type), 1);
  // Degree 0 on note 69 at its equal-tempered pitch; five degrees up is the tritave.
  EXPECT_FLOAT_EQ(Pitch(0)[100], 0.75f);
  EXPECT_NEAR(Pitch(1)[100] - Pitch(0)[100], std::log2(3.0), 1e-5);
}

TEST_F(Keyboard, ARefusedScalaFileKeepsTheTuningAndSaysSo) {
  Start();
  ScriptedFiles files;
  files.paths = {Fixture("et53.scl"), Fixture("bad_zero_ratio.scl")};
  pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth_->keyboard), nullptr);
  Block(64);
  pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth_->keyboard), nullptr);
  ASSERT_EQ(files.boxes.size(), 1u);
  EXPECT_EQ(files.boxes[0].text, "Error in Scala file.");
  NoteOn(0, 70);
  Block();
  EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_tuning_type), 1);
  EXPECT_NEAR(Pitch(0)[100], 0.75 + 1.0 / 53, 1e-5);
  // Cancelled: nothing happens.
  pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth_->keyboard), nullptr);
  EXPECT_EQ(files.boxes.size(), 1u);
}

TEST_F(Keyboard, TakesTheScaleAtTheNextBlockWithoutAQueue) {
  Start();
  pm_polyvkey_set_synth_queue(synth_->keyboard, nullptr);
  ScriptedFiles files;
  files.paths = {Fixture("et53.scl")};
  pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth_->keyboard), nullptr);
  Block(64);
  EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_tuning_type), 1);
}

TEST_F(Keyboard, ReferenceNoteMovesTheScala) {
  Start();
  ScriptedFiles files;
  files.paths = {Fixture("et12_cents.scl")};
  pm_polyvkey_load_scala(reinterpret_cast<intptr_t>(synth_->keyboard), nullptr);
  Block(64);
  Set(pm_polyvkey_tuning_note_ref, 60);
  NoteOn(0, 60);
  NoteOn(0, 69);
  Block();
  EXPECT_FLOAT_EQ(Pitch(0)[100], 0.0f);
  EXPECT_NEAR(Pitch(1)[100], 0.75, 1e-6);
  Set(pm_polyvkey_tuning_type, 0);
  NoteOn(0, 72);
  Block();
  EXPECT_FLOAT_EQ(Pitch(2)[100], 1.0f);
}

// The reference frequency's digits: thousands up to 15, so that the highest reference note
// shows whole; a scale read from state text keeps its own reference until the reference note
// moves, and one far beyond what the digits hold shows as 15999.9.
TEST_F(Keyboard, ReferenceFrequencyDigitsHoldTheHighestNotesAndNoMore) {
  Start();
  auto expect_digits = [&](const std::vector<float>& digits) {
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(synth_->GetParameter(kKeyboard, pm_polyvkey_digit_thousands + i), digits[i]) << i;
    }
  };
  Set(pm_polyvkey_tuning_note_ref, 127);
  expect_digits({12, 5, 4, 3, 9});
  const std::string scale = "Version 2 \n0 \n0\n100\n1\n1200\n";  // note 0 at 100 octaves
  std::string encoded;
  kiv_base64_encode(reinterpret_cast<const uint8_t*>(scale.data()), scale.size(), encoded);
  ReadState(synth_->keyboard, "scala_scale " + encoded + "\ntuning_type 1\ntuning_fine 0.01");
  expect_digits({15, 9, 9, 9, 9});
}

TEST(ScalaFile, OpensNamesOutsideTheAnsiCodePage) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::current_path() / fs::u8path("lyrant_\xD1\x88\xD0\xBA\xD0\xB0\xD0\xBB\xD0\xB0");
  const fs::path file = folder / fs::u8path("\xCE\xA9\xE6\xB8\xA9.scl");
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    // Wine stores such names only under a UTF-8 locale of the host.
    GTEST_SKIP() << "this file system cannot hold the name: " << error.message();
  }
  fs::copy_file(fs::u8path(Fixture("et53.scl")), file, fs::copy_options::overwrite_existing);
  CTuningScala scale;
  EXPECT_TRUE(scale.LoadFile(file.u8string()));
  EXPECT_EQ(scale.GetDegreeCount(), 53);
  EXPECT_EQ(scale.GetName(), "\xCE\xA9\xE6\xB8\xA9.scl");
  fs::remove_all(folder);
  EXPECT_FALSE(scale.LoadFile(file.u8string()));
}

}  // namespace
