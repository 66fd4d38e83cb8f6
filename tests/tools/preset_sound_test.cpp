// The factory presets as a musician hears them: a preset sounds the same whatever was loaded
// before it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kiv/kiv_fpu_guard.h"
#include "tests/support/state_text_moved.h"
#include "tests/tools/render_test_support.h"
#include "tools/render/instrument_renderer.h"

namespace {

constexpr int kRootModuleId = 1;
constexpr int kChord[] = {48, 55, 60, 64, 67};

void ReadPreset(InstrumentRenderer* renderer, const std::string& text) {
  KivFpuGuard guard;
  std::istringstream stream(text);
  ASSERT_EQ(renderer->GetSynth().ReadModuleState(kRootModuleId, stream, true), 0);
}

// A chord held for half the time and released, with the texts loaded in turn before it.
std::vector<float> RenderChordAfter(const std::vector<std::string>& texts, double seconds,
                                    int block_size = 256) {
  RenderOptions options;
  options.voices = 8;
  options.block_size = block_size;
  options.keep_samples = true;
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

}  // namespace
