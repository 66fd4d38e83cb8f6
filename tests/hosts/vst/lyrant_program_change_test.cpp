// A MIDI program change and the notes after it, as a file or a live stream brings them (most
// arranged files start with a program change and a note at the same moment): offline the note
// plays with the new program where it stands; in real time it waits until the new program is in
// place, a host that renders without a pause included, and never plays with the old one.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/hosts/vst/lyrant_plugin.h"
#include "tests/support/signal_measure.h"

namespace {

constexpr int kBlock = 256;
constexpr int kRate = 44100;
// Program 4 holds a preset of its own; the instance starts on program 1, the default preset.
constexpr int kProgram = 3;
constexpr int kNoteBlocks = kRate / kBlock;  // about 1 s
// Below this a block is silence.
constexpr float kSilence = 1e-4f;

std::unique_ptr<VstHostedEffect> Started(bool offline) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  if (!effect) return nullptr;
  effect->Open();
  effect->SetSampleRate(kRate);
  effect->SetBlockSize(kBlock);
  effect->SetOffline(offline);
  effect->Resume();
  return effect;
}

void NoteOn(VstHostedEffect& effect, int frame) { effect.AddMidiEvent(frame, 0x90, 60, 100); }

// The note at the frame of the first block on an instance that plays the program from the start.
Stereo ReferenceNote(bool offline, int frame) {
  Stereo sound;
  std::unique_ptr<VstHostedEffect> effect = Started(offline);
  if (!effect) return sound;
  effect->SetProgram(kProgram);
  NoteOn(*effect, frame);
  lyrant_render(*effect, kNoteBlocks, kBlock, &sound);
  return sound;
}

// The note from the frame on against the reference: as loud and the same wave. A program put in
// place within a block starts its synth there, and what the synth does once a block (its controls)
// falls between other frames than in the reference: the wave is then not exactly the same.
void ExpectSameNote(const Stereo& sound, size_t from, const Stereo& reference, double correlation,
                    const std::string& what) {
  ASSERT_GE(sound.left.size(), from + reference.left.size()) << what;
  ASSERT_GT(lyrant_peak(reference), 0.01f) << what;
  for (const auto& channel : {std::make_pair(&sound.left, &reference.left),
                              std::make_pair(&sound.right, &reference.right)}) {
    const SoundMatch match =
        sound_match(channel.first->data() + from, channel.second->data(), channel.second->size());
    EXPECT_NEAR(match.level_db, 0.0, 0.2) << what;
    EXPECT_GT(match.correlation, correlation) << what;
    std::printf("%s: level %+.3f dB, correlation %.6f\n", what.c_str(), match.level_db,
                match.correlation);
  }
}

TEST(LyrantProgramChangeTest, OfflineTheNoteAfterAProgramChangePlaysWithTheNewProgramWhereItStands) {
  const struct {
    int frame;  // of the change and the note in the first block
    double correlation;
  } cases[] = {
      {0, 0.99999},  // a file's start: the same as on the program from the start
      {100, 0.99},
      {kBlock - 1, 0.99},
  };
  for (const auto& c : cases) {
    const Stereo reference = ReferenceNote(true, c.frame);
    std::unique_ptr<VstHostedEffect> effect = Started(true);
    ASSERT_TRUE(effect);
    effect->AddMidiEvent(c.frame, 0xC0, kProgram, 0);
    NoteOn(*effect, c.frame);
    Stereo sound;
    lyrant_render(*effect, kNoteBlocks, kBlock, &sound);
    EXPECT_EQ(effect->GetProgram(), kProgram);
    ExpectSameNote(sound, 0, reference, c.correlation,
                   "offline, change and note at frame " + std::to_string(c.frame));
  }
}

TEST(LyrantProgramChangeTest, InRealTimeTheNoteAfterAProgramChangeWaitsForTheNewProgram) {
  const Stereo reference = ReferenceNote(false, 0);
  // A host that keeps to the clock, and one that renders block after block without a pause;
  // neither says it renders offline. (Under Wine a host thread that never pauses keeps the
  // effect's worker from running for seconds: there only the paced host is timed here.)
#ifdef _WIN32
  for (bool paced : {true}) {
#else
  for (bool paced : {true, false}) {
#endif
    const std::string what = paced ? "in real time, paced" : "in real time, without a pause";
    std::unique_ptr<VstHostedEffect> effect = Started(false);
    ASSERT_TRUE(effect);
    effect->AddMidiEvent(0, 0xC0, kProgram, 0);
    NoteOn(*effect, 0);
    const auto block_time = std::chrono::microseconds(1000000LL * kBlock / kRate);
    auto next_block = std::chrono::steady_clock::now();
    Stereo sound;
    int waited = 0;
    // Generous: a loaded machine may hold the effect's worker back for seconds.
    constexpr int kMaxBlocks = 100 * kNoteBlocks;
    for (; waited < kMaxBlocks; ++waited) {
      sound = Stereo();
      lyrant_render(*effect, 1, kBlock, &sound);
      if (lyrant_peak(sound) > kSilence) break;
      next_block += block_time;
      if (paced) std::this_thread::sleep_until(next_block);
    }
    ASSERT_LT(waited, kMaxBlocks) << what << ": the note never sounded (program "
                                  << effect->GetProgram() << ")";
    EXPECT_EQ(effect->GetProgram(), kProgram) << what << ": the note sounded before the change";
    std::printf("%s: the note waited %d blocks of %d frames for the new program\n", what.c_str(),
                waited, kBlock);
    // The note starts at the first frame of the block that sounds, as it was sent.
    lyrant_render(*effect, kNoteBlocks - 1, kBlock, &sound);
    ExpectSameNote(sound, 0, reference, 0.99999, what);
  }
}

}  // namespace
