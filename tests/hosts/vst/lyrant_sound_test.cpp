// What a musician hears first: a fresh instance plays the library's default preset as loud as
// the render tool plays it, a program without a preset plays it too, and a note that starts
// right after the host opened the effect, changed its rate, its program or its state sounds as
// loud as the same note later.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/vst/lyrant_plugin.h"
#include "tools/render/factory_presets.h"
#include "tools/render/instrument_renderer.h"

namespace {

constexpr int kBlock = 256;
constexpr int kRate = 44100;
// Long enough for the note's attack and its first swell through the body and the reverb.
constexpr int kNoteBlocks = kRate / kBlock;  // about 1 s

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The peak of MIDI note 60 at velocity 100 from its note-on at the start of the next block.
float NotePeak(VstHostedEffect& effect) {
  effect.AddMidiEvent(0, 0x90, 60, 100);
  Stereo sound;
  lyrant_render(effect, kNoteBlocks, kBlock, &sound);
  return lyrant_peak(sound);
}

// The same note through the render tool with the library's default preset.
float RenderToolPeak() {
  FactoryPresets presets;
  std::string error;
  if (!read_factory_presets(LYRANT_SHIPPED_LIBRARY, &presets, &error)) {
    ADD_FAILURE() << error;
    return 0.0f;
  }
  const FactoryPreset* preset = presets.Find(presets.default_name);
  if (!preset) {
    ADD_FAILURE() << "no default preset";
    return 0.0f;
  }
  RenderOptions options;
  options.sample_rate = kRate;
  options.block_size = kBlock;
  options.preset_text = preset->text;
  InstrumentRenderer renderer;
  if (!renderer.Start(options, &error)) {
    ADD_FAILURE() << error;
    return 0.0f;
  }
  const uint8_t note_on[] = {0x90, 60, 100};
  renderer.AddEvent(0, note_on, 3);
  float peak = 0.0f;
  for (int block = 0; block < kNoteBlocks; ++block) {
    renderer.RenderBlock(kBlock);
    for (int i = 0; i < kBlock; ++i) {
      peak = std::fmax(peak, std::fmax(std::fabs(renderer.Left()[i]), std::fabs(renderer.Right()[i])));
    }
  }
  return peak;
}

// What an instance plays, for a failure's message: its program and the parameters' values.
std::string Describe(VstHostedEffect& effect) {
  std::string text = "playing \"" + effect.GetProgramName() + "\":";
  for (int index = 0; index < effect.GetParameterCount(); ++index) {
    text += " " + effect.GetParameterName(index) + "=" + std::to_string(effect.GetParameter(index));
  }
  return text;
}

// The peak of the note on a started instance once any fade-in after the start has passed.
float SettledNotePeak(int program, std::string* description = nullptr) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(kRate, kBlock);
  if (!effect) return 0.0f;
  if (program != 0) effect->SetProgram(program);
  Stereo settle;
  lyrant_render(*effect, 20, kBlock, &settle);
  if (description) *description = Describe(*effect);
  return NotePeak(*effect);
}

TEST(LyrantSoundTest, AFreshInstanceAndAProgramWithoutAPresetPlayTheDefaultPreset) {
  const float reference = RenderToolPeak();
  ASSERT_GT(reference, 0.1f);
  // Program 1 as the instance starts, and the last program, which no preset was assigned to.
  for (int program : {0, 127}) {
    std::string description;
    const float peak = SettledNotePeak(program, &description);
    EXPECT_NEAR(Decibels(peak / reference), 0.0, 1.0)
        << "program " << program << ": peak " << peak << ", render tool " << reference << ", "
        << description;
  }
}

// Each case brings a started instance to the moment of a change; the note starts at once.
struct Change {
  const char* name;
  std::function<void(VstHostedEffect&)> make;
  int program = 0;  // the program the change leaves playing
};

TEST(LyrantSoundTest, ANoteRightAfterAChangeIsAsLoudAsTheSameNoteLater) {
  // Program 4 of the bank holds a preset of its own, unlike program 1 as it starts.
  constexpr int kOtherProgram = 3;
  const float later[] = {SettledNotePeak(0), SettledNotePeak(kOtherProgram)};
  ASSERT_GT(later[0], 0.0f);
  ASSERT_GT(later[1], 0.0f);
  const Change kChanges[] = {
      {"open", [](VstHostedEffect&) {}},
      {"rate change",
       [](VstHostedEffect& e) {
         e.Suspend();
         e.SetSampleRate(48000);
         e.SetSampleRate(kRate);
         e.Resume();
       }},
      {"program change", [](VstHostedEffect& e) { e.SetProgram(kOtherProgram); }, 1},
      {"state saved", [](VstHostedEffect& e) { e.GetChunk(); }},
      {"state restored", [](VstHostedEffect& e) { e.SetChunk(e.GetChunk()); }},
  };
  for (const Change& change : kChanges) {
    std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_start(kRate, kBlock);
    ASSERT_TRUE(effect);
    change.make(*effect);
    const float at_once = NotePeak(*effect);
    const float settled = later[change.program];
    EXPECT_NEAR(Decibels(at_once / settled), 0.0, 1.0)
        << change.name << ": at once " << at_once << ", later " << settled;
  }
  // An export that starts at time 0 renders its first note whole.
  std::unique_ptr<VstHostedEffect> exporting = lyrant_plugin_create();
  ASSERT_TRUE(exporting);
  exporting->Open();
  exporting->SetSampleRate(kRate);
  exporting->SetBlockSize(kBlock);
  exporting->SetOffline(true);
  exporting->Resume();
  const float exported = NotePeak(*exporting);
  EXPECT_NEAR(Decibels(exported / later[0]), 0.0, 1.0) << exported << " " << later[0];
}

}  // namespace
