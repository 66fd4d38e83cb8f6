// The built plug-in in the built host program, each run a process of its own, and what only a
// Windows host's thread shows: program changes from MIDI applied by the plug-in's timer.

#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/vst/host_program_run.h"
#include "tests/hosts/vst/lyrant_plugin.h"
#include "tests/support/child_process.h"
#include "tests/support/midi_writer.h"
#include "tests/support/signal_measure.h"
#include "tests/support/wav_file.h"

namespace {

std::string TempPath(const std::string& name) {
  return HostRunTempPath("lyrant_host_program_", name);
}

TEST(LyrantHostProgramTest, AChunkSavedInOneProcessRendersBitIdenticallyInAFreshOne) {
  // A state far from the defaults, made in this process.
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(44100, 256);
  ASSERT_TRUE(effect);
  effect->SetProgram(11);
  for (int index = 0; index < 176; index += 3) effect->SetParameter(index, (index % 7) / 6.0f);
  std::vector<float> left(256), right(256);
  effect->RenderBlock(256, left.data(), right.data());
  std::string error;
  ASSERT_TRUE(vst_host_write_file(TempPath("made.chunk"), effect->GetChunk(), &error)) << error;
  effect->Close();

  MidiFile midi;
  midi.events = {{0.05, {0x90, 48, 110}, 3},
                 {0.07, {0x90, 55, 90}, 3},
                 {0.6, {0x80, 48, 0}, 3},
                 {0.9, {0x80, 55, 0}, 3}};
  midi.duration_seconds = 1.0;
  ASSERT_TRUE(write_midi_file(TempPath("phrase.mid"), midi));

  const ChildResult saved = RunHostProgram(
      {"--midi", TempPath("phrase.mid"), "--out", TempPath("saved.wav"), "--chunk-in",
       TempPath("made.chunk"), "--chunk-out", TempPath("saved.chunk"), "--report"});
  ASSERT_TRUE(saved.started);
  ASSERT_EQ(saved.exit_code, 0u) << saved.output;
  const ChildResult restored =
      RunHostProgram({"--midi", TempPath("phrase.mid"), "--out", TempPath("restored.wav"),
                      "--chunk-in", TempPath("saved.chunk"), "--report"});
  ASSERT_EQ(restored.exit_code, 0u) << restored.output;
  ASSERT_FALSE(HostRunReport(saved).empty()) << saved.output;
  EXPECT_EQ(HostRunReport(restored), HostRunReport(saved));
  EXPECT_NE(HostRunReport(saved).find(" nonfinite 0 "), std::string::npos) << HostRunReport(saved);

  std::vector<uint8_t> saved_wav, restored_wav;
  ASSERT_TRUE(vst_host_read_file(TempPath("saved.wav"), &saved_wav, &error)) << error;
  ASSERT_TRUE(vst_host_read_file(TempPath("restored.wav"), &restored_wav, &error)) << error;
  EXPECT_EQ(restored_wav, saved_wav);

  // The state is what made the sound: without it the same notes render otherwise.
  const ChildResult plain = RunHostProgram(
      {"--midi", TempPath("phrase.mid"), "--out", TempPath("plain.wav"), "--report"});
  ASSERT_EQ(plain.exit_code, 0u) << plain.output;
  EXPECT_NE(HostRunReport(plain), HostRunReport(saved));
}

// A file that starts with a program change and a note at the same moment, as most arranged files
// do: the note sounds as the same note in a file without the change, played on that program from
// the start.
TEST(LyrantHostProgramTest, AFileThatStartsWithAProgramChangePlaysItsFirstNoteOnTheNewProgram) {
  constexpr uint8_t kProgram = 3;  // program 4 holds a preset of its own
  MidiFile changed;
  changed.events = {{0.0, {0xC0, kProgram, 0}, 2},
                    {0.0, {0x90, 60, 100}, 3},
                    {0.8, {0x80, 60, 0}, 3}};
  changed.duration_seconds = 1.0;
  MidiFile plain = changed;
  plain.events.erase(plain.events.begin());
  ASSERT_TRUE(write_midi_file(TempPath("changed.mid"), changed));
  ASSERT_TRUE(write_midi_file(TempPath("plain.mid"), plain));
  const ChildResult with_change = RunHostProgram(
      {"--midi", TempPath("changed.mid"), "--out", TempPath("changed.wav"), "--tail", "1"});
  ASSERT_EQ(with_change.exit_code, 0u) << with_change.output;
  const ChildResult from_start =
      RunHostProgram({"--midi", TempPath("plain.mid"), "--out", TempPath("plain.wav"), "--tail",
                      "1", "--program", std::to_string(kProgram + 1)});
  ASSERT_EQ(from_start.exit_code, 0u) << from_start.output;
  WavFile sound, reference;
  std::string error;
  ASSERT_TRUE(read_wav_file(TempPath("changed.wav"), &sound, &error)) << error;
  ASSERT_TRUE(read_wav_file(TempPath("plain.wav"), &reference, &error)) << error;
  const size_t frames = std::min(sound.Frames(), reference.Frames());
  ASSERT_GT(frames, 44100u * 8 / 10);
  for (int channel = 0; channel < 2; ++channel) {
    const SoundMatch match =
        sound_match(sound.samples[channel].data(), reference.samples[channel].data(), frames);
    std::printf("channel %d: level %+.3f dB, correlation %.6f\n", channel, match.level_db,
                match.correlation);
    EXPECT_NEAR(match.level_db, 0.0, 0.1) << channel;
    EXPECT_GT(match.correlation, 0.9999) << channel;
  }
}

TEST(LyrantHostProgramTest, AProgramChangeFromMidiReachesTheHostsProgram) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(44100, 256);
  ASSERT_TRUE(effect);
  effect->ClearLog();
  effect->AddMidiEvent(10, 0xC0, 5, 0);
  std::vector<float> left(256), right(256);
  effect->RenderBlock(256, left.data(), right.data());
  // The plug-in's 10 ms timer runs on this thread while it handles its messages.
  for (int wait = 0; wait < 400 && effect->GetProgram() != 5; ++wait) {
    Sleep(15);
    VstHostedEffect::PumpMessages();
  }
  EXPECT_EQ(effect->GetProgram(), 5);
  EXPECT_GE(effect->GetLog().display_updates, 1);
}

}  // namespace

#endif
