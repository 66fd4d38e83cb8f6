// The factory presets as a musician hears them: a preset sounds the same whatever was loaded
// before it and whatever the host's block size, and a released note keeps its whole release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "tests/support/pitch_estimator.h"
#include "tests/support/state_text_moved.h"
#include "tests/tools/render_test_support.h"
#include "tools/render/builtin_phrase.h"
#include "tools/render/instrument_renderer.h"

namespace {

constexpr int kRootModuleId = 1;
constexpr int kChord[] = {48, 55, 60, 64, 67};
// The DC blocker lets the slow shift that follows a decaying sound through for a while; the mean
// is over the whole sound, once it has died away.
constexpr double kOffsetTailSeconds = 4.0;

void ReadPreset(InstrumentRenderer* renderer, const std::string& text) {
  KivFpuGuard guard;
  std::istringstream stream(text);
  ASSERT_EQ(renderer->GetSynth().ReadModuleState(kRootModuleId, stream, true), 0);
}

// A chord held for half the time and released, with the texts loaded in turn before it.
std::vector<float> RenderChordAfter(const std::vector<std::string>& texts, double seconds) {
  RenderOptions options;
  options.voices = 8;
  options.keep_samples = true;
  const int block_size = options.block_size;
  InstrumentRenderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Start(options, &error)) << error;
  for (const std::string& text : texts) ReadPreset(&renderer, text);
  const int total = static_cast<int>(seconds * options.sample_rate);
  const int release = total / 2;
  for (int note : kChord) {
    const uint8_t on[3] = {0x90, static_cast<uint8_t>(note), 100};
    renderer.AddEvent(0, on, 3);
  }
  for (int done = 0; done < total; done += block_size) {
    const int frames = std::min(block_size, total - done);
    if (release >= done && release < done + frames) {
      for (int note : kChord) {
        const uint8_t off[3] = {0x80, static_cast<uint8_t>(note), 64};
        renderer.AddEvent(release - done, off, 3);
      }
    }
    renderer.RenderBlock(frames);
  }
  std::vector<float> both = renderer.AllLeft();
  both.insert(both.end(), renderer.AllRight().begin(), renderer.AllRight().end());
  return both;
}

// What a used instrument may hold: every value of the whole state moved.
std::string EverythingMoved() {
  RenderOptions options;
  options.voices = 1;
  InstrumentRenderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Start(options, &error)) << error;
  std::ostringstream state;
  renderer.GetSynth().WriteModuleState(kRootModuleId, state);
  return state_text_every_value_moved(state.str());
}

// Loaded into a new instrument, after every other factory preset and after a state with every
// value moved, a preset renders the same bits.
TEST(PresetSound, APresetSoundsTheSameWhateverCameBefore) {
  const std::vector<FactoryPreset>& presets = factory_presets().presets;
  ASSERT_FALSE(presets.empty());
  const std::string moved = EverythingMoved();
  constexpr double kSeconds = 0.6;
  for (const FactoryPreset& preset : presets) {
    const std::vector<float> fresh = RenderChordAfter({preset.text}, kSeconds);
    std::vector<std::pair<std::string, std::string>> before = {{"everything moved", moved}};
    for (const FactoryPreset& other : presets) before.emplace_back(other.name, other.text);
    for (const auto& [name, text] : before) {
      EXPECT_TRUE(RenderChordAfter({text, preset.text}, kSeconds) == fresh)
          << preset.name << " after " << name;
    }
  }
}

// The phrase of "./lyrant run" on two voices (so notes take over voices that fell silent),
// both channels interleaved.
std::vector<float> RenderPhrase(const std::string& preset, int block_size, double tail = 0.5) {
  RenderOptions options;
  options.voices = 2;
  options.block_size = block_size;
  options.preset_text = preset;
  options.keep_samples = true;
  MidiFile phrase = builtin_phrase();
  const double seconds = std::min(phrase.duration_seconds, kLongRenderSeconds);
  phrase.events.erase(std::remove_if(phrase.events.begin(), phrase.events.end(),
                                     [&](const MidiFileEvent& e) { return e.seconds > seconds; }),
                      phrase.events.end());
  phrase.duration_seconds = seconds;
  InstrumentRenderer renderer;
  std::string error;
  EXPECT_TRUE(render_midi_file(phrase, options, tail, &renderer, &error)) << error;
  std::vector<float> both;
  for (size_t n = 0; n < renderer.AllLeft().size(); ++n) {
    both.push_back(renderer.AllLeft()[n]);
    both.push_back(renderer.AllRight()[n]);
  }
  return both;
}

// Notes start at any frame of a block and voices fall silent and take new notes at any frame:
// every factory preset renders the same samples with blocks of 1024, 1000, 128 and 17 frames.
class PresetBlocks : public testing::TestWithParam<std::string> {};

TEST_P(PresetBlocks, TheHostsBlockSizeChangesNothing) {
  const std::string text = factory_preset_text(GetParam());
  const std::vector<float> reference = RenderPhrase(text, 1024);
  for (int block_size : {1000, 128, 17}) {
    const std::vector<float> render = RenderPhrase(text, block_size);
    const size_t common = std::min(render.size(), reference.size());
    ASSERT_GT(common, 44100u);
    float difference = 0;
    for (size_t n = 0; n < common; ++n) {
      difference = std::max(difference, std::fabs(render[n] - reference[n]));
    }
    EXPECT_LT(difference, 1e-5f) << "in blocks of " << block_size;
  }
}

INSTANTIATE_TEST_SUITE_P(Factory, PresetBlocks,
                         testing::Values("Default", "Hammer 1", "Hammer 2", "Plectrum", "Bowed"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// A note bent with the pitch wheel while it sounds, measured once the bend has settled, against
// its own pitch before the bend: the whole range of the keyboard's bend (2 semitones in the
// render tool), upwards and downwards. Before, a bend upwards after the note-on stopped at about
// a semitone.
double BendCents(const std::string& preset, int note, int wheel) {
  constexpr int kBendBlock = 128;  // about 0.74 s into the note
  RenderOptions options;
  options.voices = 1;
  options.preset_text = preset;
  options.keep_samples = true;
  InstrumentRenderer renderer;
  std::string error;
  EXPECT_TRUE(renderer.Start(options, &error)) << error;
  const uint8_t on[3] = {0x90, static_cast<uint8_t>(note), 100};
  renderer.AddEvent(0, on, 3);
  const int rate = options.sample_rate;
  for (int block = 0; block * options.block_size < 2 * rate; ++block) {
    if (block == kBendBlock) {
      const uint8_t bend[3] = {0xE0, static_cast<uint8_t>(wheel & 127),
                               static_cast<uint8_t>(wheel >> 7)};
      renderer.AddEvent(0, bend, 3);
    }
    renderer.RenderBlock(options.block_size);
  }
  const std::vector<float>& x = renderer.AllLeft();
  const double key = 440 * std::exp2((note - 69) / 12.0);
  const size_t bend_at = kBendBlock * static_cast<size_t>(options.block_size);
  const size_t settle = static_cast<size_t>(0.1 * rate);
  const PitchEstimate before = estimate_pitch(x.data() + settle, bend_at - settle, rate, key);
  const double bent_key = key * std::exp2((wheel - 8192) / 8192.0 * 2 / 12);
  const PitchEstimate after =
      estimate_pitch(x.data() + bend_at + settle, x.size() - bend_at - settle, rate, bent_key);
  return cents_between(after.frequency, before.frequency);
}

TEST(PresetSound, ThePitchWheelBendsASoundingNoteOverItsWholeRange) {
  for (const char* name : {"Default", "Bowed"}) {
    const double tolerance = std::string(name) == "Bowed" ? 5.0 : 0.5;
    for (int note : {48, 72}) {
      EXPECT_NEAR(BendCents(factory_preset_text(name), note, 16383), 200 * 8191.0 / 8192,
                  tolerance)
          << name << " " << note;
      EXPECT_NEAR(BendCents(factory_preset_text(name), note, 0), -200, tolerance)
          << name << " " << note;
    }
  }
}

// Nothing of the sound is an offset: over the phrase and the tail after it, the mean of each
// channel of every factory preset stays below -80 dB of full scale. Before, the distortion's
// curves shifted the sound by up to -38 dBFS (Default).
TEST(PresetSound, TheOutputCarriesNoOffset) {
  for (const FactoryPreset& preset : factory_presets().presets) {
    const std::vector<float> both = RenderPhrase(preset.text, 256, kOffsetTailSeconds);
    double mean[2] = {};
    for (size_t n = 0; n < both.size(); ++n) mean[n % 2] += both[n];
    for (double& channel : mean) channel /= static_cast<double>(both.size() / 2);
    EXPECT_LT(std::fabs(mean[0]), 1e-4) << preset.name;
    EXPECT_LT(std::fabs(mean[1]), 1e-4) << preset.name;
  }
}

// With the damper on, a released note sounds to its end: its voice is switched off only once
// what it adds has stayed below -100 dB of full scale for the hold (before, a high note of
// Hammer 1 was cut 18 dB below its peak and a low one of Default at -61 dBFS).
TEST(PresetSound, AReleasedNoteSoundsUntilItIsInaudible) {
  constexpr int kDamperOn = 44;
  for (const char* name : {"Default", "Hammer 1"}) {
    for (int note : {45, 93}) {
      RenderOptions options;
      options.voices = 1;
      options.preset_text = factory_preset_text(name);
      InstrumentRenderer renderer;
      std::string error;
      ASSERT_TRUE(renderer.Start(options, &error)) << error;
      LyrantSynth& synth = renderer.GetSynth();
      renderer.Post(synth.GetModuleId(LyrantModule::string), kDamperOn, 1);
      const uint8_t on[3] = {0x90, static_cast<uint8_t>(note), 100};
      const uint8_t off[3] = {0x80, static_cast<uint8_t>(note), 64};
      renderer.AddEvent(0, on, 3);
      const t_module* filter = synth.GetVoiceModule(LyrantVoiceModule::filter, 0);
      const float* voice = filter->io_table[filter->input_count].samples;
      std::vector<float> sound;
      for (int block = 0; block < 8000 && (block < 20 || synth.GetVoiceActivity(0).active);
           ++block) {
        if (block == 20) renderer.AddEvent(0, off, 3);
        renderer.RenderBlock(options.block_size);
        sound.insert(sound.end(), voice, voice + options.block_size);
      }
      ASSERT_FALSE(synth.GetVoiceActivity(0).active) << name << " " << note;
      size_t end = sound.size();
      while (end > 0 && sound[end - 1] == 0.0f) --end;
      ASSERT_GE(end, 4000u);
      float loudest = 0, last = 0;
      for (size_t n = 0; n < end; ++n) loudest = std::max(loudest, std::fabs(sound[n]));
      for (size_t n = end - 4000; n < end; ++n) last = std::max(last, std::fabs(sound[n]));
      EXPECT_GT(loudest, 0.01f) << name << " " << note;
      EXPECT_LT(last, 1e-5f) << name << " " << note;
    }
  }
}

}  // namespace
