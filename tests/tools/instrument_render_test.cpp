// The whole instrument played as a host plays it (the render tool's path): first sound, long
// renders at every polyphony, repeatable renders, and every parameter at its extremes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "modular/modular.h"
#include "tests/support/chord_sequence.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/render_test_support.h"
#include "tools/render/builtin_phrase.h"
#include "tools/render/instrument_renderer.h"

namespace {

float Peak(const float* samples, int frames) {
  float peak = 0;
  for (int i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
  return peak;
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(stream),
                           std::istreambuf_iterator<char>());
}

// Every factory preset answers a note within the synth's first sub-block, on both channels.
TEST(InstrumentRender, ANoteSoundsOnBothChannelsWithinTheFirstBlock) {
  ASSERT_FALSE(factory_presets().presets.empty());
  for (const FactoryPreset& preset : factory_presets().presets) {
    RenderOptions options;
    options.voices = 8;
    options.block_size = InstrumentRenderer::kMaxBlockSize;
    options.preset_text = preset.text;
    InstrumentRenderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.Start(options, &error)) << error;
    const uint8_t note_on[3] = {0x90, 60, 100};
    renderer.AddEvent(0, note_on, 3);
    renderer.RenderBlock(options.block_size);
    EXPECT_GT(Peak(renderer.Left(), options.block_size), 1e-3f) << preset.name;
    EXPECT_GT(Peak(renderer.Right(), options.block_size), 1e-3f) << preset.name;
  }
}

// Every voice sounding, stolen and reused: nothing that is not a plain finite number comes out,
// before or after the output's limiter.
class InstrumentPolyphony : public testing::TestWithParam<int> {};

TEST_P(InstrumentPolyphony, AChordSequenceStaysFinite) {
  RenderOptions options;
  options.voices = GetParam();
  options.preset_text = factory_preset_text(factory_presets().default_name);
  InstrumentRenderer renderer;
  std::string error;
  ASSERT_TRUE(render_midi_file(chord_sequence(kLongRenderSeconds), options, 1.0, &renderer,
                               &error))
      << error;
  const RenderStats& stats = renderer.Stats();
  EXPECT_GE(stats.frames, static_cast<int64_t>(kLongRenderSeconds * options.sample_rate));
  EXPECT_EQ(stats.non_finite, 0);
  EXPECT_EQ(stats.subnormal, 0);
  EXPECT_GT(stats.peak, 0.05f);
  EXPECT_LT(stats.inner_peak, 8.0f);
}

INSTANTIATE_TEST_SUITE_P(Voices, InstrumentPolyphony, testing::Values(1, 8, 32));

// The same notes with the same seed give the same samples and the same file; another seed
// moves the noise.
TEST(InstrumentRender, TheSameSeedRendersTheSameBits) {
  TempFolder folder;
  const MidiFile notes = chord_sequence(1.5);
  auto render = [&](uint32_t seed, const std::string& name) {
    RenderOptions options;
    options.voices = 8;
    options.seed = seed;
    options.preset_text = factory_preset_text("Bowed");
    options.wav_path = folder.File(name);
    InstrumentRenderer renderer;
    std::string error;
    EXPECT_TRUE(render_midi_file(notes, options, 0.5, &renderer, &error)) << error;
    return renderer.Stats().hash;
  };
  const uint64_t first = render(5, "a.wav");
  EXPECT_EQ(render(5, "b.wav"), first);
  EXPECT_EQ(FileBytes(folder.File("a.wav")), FileBytes(folder.File("b.wav")));
  EXPECT_GT(FileBytes(folder.File("a.wav")).size(), 44u);
  EXPECT_NE(render(6, "c.wav"), first);
}

// Every parameter id of a module, set as the panel sets it (a message through the synth's queue)
// to positions 0, 64 and 127 in turn while a chord plays: the signal stays finite and bounded.
class InstrumentSweep : public testing::TestWithParam<int> {};

TEST_P(InstrumentSweep, EveryParameterAtItsExtremesKeepsTheOutputFiniteAndBounded) {
  const int module_id = GetParam();
  RenderOptions options;
  options.voices = 4;
  options.block_size = 64;
  options.preset_text = factory_preset_text(factory_presets().default_name);
  InstrumentRenderer renderer;
  std::string error;
  ASSERT_TRUE(renderer.Start(options, &error)) << error;
  ASSERT_NE(renderer.GetSynth().GetModule(module_id), nullptr);
  // The ids of its parameters, and every other id a message could carry.
  std::set<int> ids = {1024, LyrantSynth::kOnOffParameter};
  for (int id = 0; id <= 200; ++id) ids.insert(id);
  for (int position : {0, 64, 127}) {
    for (int note : {48, 55, 64, 71}) {
      const uint8_t note_on[3] = {0x90, static_cast<uint8_t>(note), 100};
      renderer.AddEvent(0, note_on, 3);
    }
    for (int id : ids) {
      renderer.Post(module_id, id, position);
      renderer.RenderBlock(options.block_size);
      const RenderStats& stats = renderer.Stats();
      ASSERT_EQ(stats.non_finite, 0) << "id " << id << " at " << position;
      ASSERT_LT(stats.inner_peak, 1000.0f) << "id " << id << " at " << position;
    }
    for (int note : {48, 55, 64, 71}) {
      const uint8_t note_off[3] = {0x80, static_cast<uint8_t>(note), 0};
      renderer.AddEvent(0, note_off, 3);
    }
  }
  EXPECT_EQ(renderer.Stats().subnormal, 0);
}

std::vector<int> PublicModules() {
  std::vector<int> ids;
  for (int i = 0; i < kLyrantModuleCount; ++i) {
    const int id = kLyrantFirstModuleId + i;
    if (id != 602 && id != 609 && id != 610 && id != 615 && id != 617) ids.push_back(id);
  }
  return ids;
}

INSTANTIATE_TEST_SUITE_P(Modules, InstrumentSweep, testing::ValuesIn(PublicModules()));

}  // namespace
