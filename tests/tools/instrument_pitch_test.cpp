// Tuning through the whole instrument: single notes of the default preset from MIDI 36 to 96,
// recorded to WAV files by the recorder as the render tool does it, measured against equal
// temperament at A 440. The goal is 2 cents; the test keeps the accuracy reached.

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/pitch_estimator.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"
#include "tests/tools/render_test_support.h"
#include "tools/render/instrument_renderer.h"

namespace {

// Reached: 1.3 cents at worst over the three rates (the lowest notes, where the body's
// resonances and the string's stiffness weigh most).
constexpr double kWorstCents = 1.5;
constexpr double kNoteSeconds = 0.5;
constexpr double kSettleSeconds = 0.15;

struct PitchGroup {
  int rate;
  int first_note;
  int last_note;
};

double A440(int note) { return 440.0 * std::exp2((note - 69) / 12.0); }

// Renders the held note into a WAV file and measures it after the attack; by default with the
// instrument's plain hammer preset, whose body and effects colour the pitch least.
double MeasureCents(const TempFolder& folder, int rate, int note,
                    const std::string& preset = "Default", int velocity = 100) {
  RenderOptions options;
  options.sample_rate = rate;
  options.voices = 1;
  options.block_size = InstrumentRenderer::kMaxBlockSize;
  options.preset_text = factory_preset_text(preset);
  options.wav_path = folder.File("note-" + std::to_string(note) + ".wav");
  InstrumentRenderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Start(options, &error)) << error;
  const uint8_t note_on[3] = {0x90, static_cast<uint8_t>(note), static_cast<uint8_t>(velocity)};
  renderer.AddEvent(0, note_on, 3);
  for (int frames = 0; frames < kNoteSeconds * rate; frames += options.block_size) {
    renderer.RenderBlock(options.block_size);
  }
  EXPECT_TRUE(renderer.Finish(&error)) << error;
  WavFile wav;
  std::string why;
  EXPECT_TRUE(read_wav_file(options.wav_path, &wav, &why)) << why;
  const size_t from = static_cast<size_t>(kSettleSeconds * rate);
  if (wav.Frames() <= from) return 9999;
  const std::vector<float>& left = wav.samples[0];
  const PitchEstimate estimate =
      estimate_pitch(left.data() + from, left.size() - from, rate, A440(note));
  return estimate.frequency > 0 ? cents_between(estimate.frequency, A440(note)) : 9999;
}

class InstrumentPitch : public testing::TestWithParam<PitchGroup> {};

TEST_P(InstrumentPitch, NotesAreWithinTheReachedAccuracyOfEqualTemperament) {
  const PitchGroup& group = GetParam();
  TempFolder folder;
  double worst = 0;
  int worst_note = 0;
  for (int note = group.first_note; note <= group.last_note; ++note) {
    const double cents = MeasureCents(folder, group.rate, note);
    EXPECT_LE(std::fabs(cents), kWorstCents) << "MIDI " << note << " at " << group.rate << " Hz";
    if (std::fabs(cents) > std::fabs(worst)) {
      worst = cents;
      worst_note = note;
    }
  }
  std::printf("%d Hz, MIDI %d-%d: worst %+.3f cents at MIDI %d\n", group.rate, group.first_note,
              group.last_note, worst, worst_note);
}

std::vector<PitchGroup> Groups() {
  std::vector<PitchGroup> groups;
  for (int rate : {44100, 48000, 96000}) {
    for (int first = 36; first <= 96; first += 8) {
      groups.push_back(PitchGroup{rate, first, std::min(first + 7, 96)});
    }
  }
  return groups;
}

std::string GroupName(const testing::TestParamInfo<PitchGroup>& info) {
  return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.first_note) + "_" +
         std::to_string(info.param.last_note);
}

INSTANTIATE_TEST_SUITE_P(Notes, InstrumentPitch, testing::ValuesIn(Groups()), GroupName);

// The Bowed preset: a bowed note tunes its own loop from the periods it hears, so the notes of
// MIDI 36 to 96 sound at their pitch (before, the bow ran about 15 cents sharp, up to 55 at the
// top, and MIDI 96 at 44.1 kHz found no steady motion). Every note, in the native and the
// MinGW build alike (a bow's motion hangs on the last bit of its arithmetic: before the string
// at 96 kHz was as stiff as at 48 kHz, the MinGW build settled MIDI 71 there slipping twice per
// period). The sanitized debug tree takes every third note.
#if defined(NDEBUG)
constexpr int kBowedNoteStep = 1;
#else
constexpr int kBowedNoteStep = 3;
#endif

class BowedPitch : public testing::TestWithParam<int> {};

TEST_P(BowedPitch, TheMedianIsInTuneAndTheNotesWithinEightCents) {
  const int rate = GetParam();
  TempFolder folder;
  std::vector<double> errors;
  int near = 0;
  for (int note = 36; note <= 96; note += kBowedNoteStep) {
    errors.push_back(MeasureCents(folder, rate, note, "Bowed"));
    if (std::fabs(errors.back()) <= 8.0) {
      ++near;
    } else {
      std::printf("%d Hz, MIDI %d: %+.1f cents\n", rate, note, errors.back());
    }
  }
  std::vector<double> sorted = errors;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  std::printf("Bowed at %d Hz: median %+.2f cents, %d of %zu notes within 8 cents\n", rate,
              median, near, errors.size());
  EXPECT_LE(std::fabs(median), 3.0);
  EXPECT_EQ(near, static_cast<int>(errors.size()));
}

INSTANTIATE_TEST_SUITE_P(Rates, BowedPitch, testing::Values(44100, 48000, 96000));

// At 96 kHz the string is as stiff as at 48 kHz: with the stiffness of one allpass coefficient
// per sample, the low notes at full velocity slipped twice per period and several lost their
// pitch (MIDI 47 and 51 to 53 from 22 cents to an octave off).
TEST(BowedPitchAtFullVelocity, TheLowNotesAt96kHzHoldTheirPitch) {
  TempFolder folder;
  for (int note = 44; note <= 56; note += kBowedNoteStep) {
    const double cents = MeasureCents(folder, 96000, note, "Bowed", 127);
    EXPECT_LE(std::fabs(cents), 8.0) << "MIDI " << note;
  }
}

}  // namespace
