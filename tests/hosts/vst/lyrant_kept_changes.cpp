#include "tests/hosts/vst/lyrant_kept_changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "kiv/services/kiv_text_encoding.h"
#include "tools/render/factory_presets.h"

namespace {

// About a quarter of a second of a note, measured over its second half: by then the volume has
// glided to a value set just before the note (its ramp lasts 4000 samples).
constexpr int kNoteBlocks = 40;
constexpr size_t kMeasuredFrom = 20 * kKeptChangeBlock;
// The volume's changed level differs from its unchanged one by at least this, so that a restored
// level within kLevelTolerance of the changed one follows the change.
constexpr double kLevelChange = 3.0;
constexpr double kLevelTolerance = 1.0;

struct ProgramKind {
  const char* name;
  int program;  // 0-based
};

// The factory bank gives programs 1 to 50 a preset of the library; the rest are empty. The state
// every case starts from puts a preset the library lacks into program 71.
constexpr int kForeignProgram = 70;
const ProgramKind kKinds[] = {
    {"a program with a preset of the library", 3},
    {"an empty program", 50},
    {"a program with a preset of another library", kForeignProgram},
};

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

// The state every case starts from: controller 7 of channel 1 linked to the volume, and a
// program holding a preset of another library (a name and key this library does not give it).
std::vector<uint8_t> StartingState() {
  FactoryPresets presets;
  std::string error;
  if (!read_factory_presets(LYRANT_SHIPPED_LIBRARY, &presets, &error)) ADD_FAILURE() << error;
  const FactoryPreset* preset = presets.Find("Plucked Zither");
  if (!preset) ADD_FAILURE() << "no preset \"Plucked Zither\" in " << presets.Names();
  std::string escaped;
  kiv_xml_escape(preset ? preset->text : std::string(), escaped);
  return lyrant_state_with_volume_on_controller_7(
      "<vek-midi-program number=\"" + std::to_string(kForeignProgram + 1) +
      "\" name=\"Zither From Elsewhere\" database-key=\"2\" "
      "database-date=\"2011-03-04T05:06:07Z\" dirty=\"false\" session-id=\"_elsewhere\" "
      "initialized=\"true\">" +
      escaped + "</vek-midi-program>\n");
}

// The level of MIDI note 60 at velocity 100 from the next block on.
double NoteLevel(VstHostedEffect& effect, const KeptChangeHost& host) {
  effect.AddMidiEvent(0, 0x90, 60, 100);
  Stereo sound;
  host.render(effect, kNoteBlocks, &sound);
  effect.AddMidiEvent(0, 0x80, 60, 0);
  Stereo release;
  host.render(effect, 1, &release);
  double sum = 0.0;
  for (size_t i = kMeasuredFrom; i < sound.left.size(); ++i) {
    sum += static_cast<double>(sound.left[i]) * sound.left[i] +
           static_cast<double>(sound.right[i]) * sound.right[i];
  }
  return std::sqrt(sum / static_cast<double>(2 * (sound.left.size() - kMeasuredFrom)));
}

// A started instance playing the kind's program with the volume linked; null after a failure.
std::unique_ptr<VstHostedEffect> Prepared(const KeptChangeHost& host, const ProgramKind& kind,
                                          const std::vector<uint8_t>& starting_state) {
  std::unique_ptr<VstHostedEffect> effect = host.start();
  if (!effect) return nullptr;
  effect->SetChunk(starting_state);
  effect->SetProgram(kind.program);
  Stereo blocks;
  host.render(*effect, 2, &blocks);
  return effect;
}

}  // namespace

int kept_change_parameter_index(VstHostedEffect& effect, const char* name) {
  for (int index = 0; index < effect.GetParameterCount(); ++index) {
    if (effect.GetParameterName(index) == name) return index;
  }
  return -1;
}

void kept_change_midi_program(VstHostedEffect& effect, const KeptChangeHost& host, int program) {
  effect.AddMidiEvent(0, 0xC0, static_cast<uint8_t>(program), 0);
  Stereo scratch;
  // Generous: a loaded machine may hold the effect's threads back.
  for (int wait = 0; wait < 5000 && effect.GetProgram() != program; ++wait) {
    host.render(effect, 1, &scratch);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(effect.GetProgram(), program) << "a MIDI program change never took effect";
}

std::vector<KeptChangeSource> kept_change_host_sources() {
  return {
      {"the host's parameter change",
       [](VstHostedEffect& effect, const KeptChangeHost& host) {
         effect.SetParameter(kept_change_parameter_index(effect, "Volume"), 0.1f);
         Stereo block;
         host.render(effect, 1, &block);
       }},
      {"a controller linked to the volume",
       [](VstHostedEffect& effect, const KeptChangeHost& host) {
         effect.AddMidiEvent(0, 0xB0, 7, 127);
         Stereo blocks;
         host.render(effect, 2, &blocks);
       }},
  };
}

std::vector<KeptChangeStep> kept_change_host_steps() {
  const auto other_than = [](int program) { return program == 1 ? 2 : 1; };
  return {
      {"a program switch and back",
       [other_than](VstHostedEffect& effect, const KeptChangeHost& host, int program) {
         effect.SetProgram(other_than(program));
         Stereo blocks;
         host.render(effect, 2, &blocks);
         effect.SetProgram(program);
         host.render(effect, 2, &blocks);
       }},
      {"a MIDI program change and back",
       [other_than](VstHostedEffect& effect, const KeptChangeHost& host, int program) {
         kept_change_midi_program(effect, host, other_than(program));
         kept_change_midi_program(effect, host, program);
       }},
      {"a rate change",
       [](VstHostedEffect& effect, const KeptChangeHost& host, int) {
         effect.Suspend();
         effect.SetSampleRate(48000);
         effect.Resume();
         Stereo blocks;
         host.render(effect, 2, &blocks);
       }},
      {"the same state taken and handed back",
       [](VstHostedEffect& effect, const KeptChangeHost& host, int) {
         effect.SetChunk(effect.GetChunk());
         Stereo blocks;
         host.render(effect, 2, &blocks);
       }},
  };
}

void expect_changes_kept(const KeptChangeHost& host, const std::vector<KeptChangeSource>& sources,
                         const std::vector<KeptChangeStep>& steps) {
  const std::vector<uint8_t> starting_state = StartingState();
  for (const ProgramKind& kind : kKinds) {
    double unchanged = 0.0;
    {
      std::unique_ptr<VstHostedEffect> effect = Prepared(host, kind, starting_state);
      ASSERT_TRUE(effect);
      unchanged = NoteLevel(*effect, host);
      ASSERT_GT(unchanged, 1e-4) << kind.name;
    }
    for (const KeptChangeSource& source : sources) {
      for (const KeptChangeStep& step : steps) {
        SCOPED_TRACE(std::string(kind.name) + ", " + source.name + ", then " + step.name);
        std::unique_ptr<VstHostedEffect> live = Prepared(host, kind, starting_state);
        ASSERT_TRUE(live);
        const int volume = kept_change_parameter_index(*live, "Volume");
        ASSERT_GE(volume, 0);
        source.make(*live, host);
        const float changed = live->GetParameter(volume);
        const double heard = NoteLevel(*live, host);
        ASSERT_GE(std::fabs(Decibels(heard / unchanged)), kLevelChange)
            << "the change is not heard: " << heard << " against " << unchanged;
        step.run(*live, host, kind.program);
        const std::vector<uint8_t> saved = live->GetChunk();
        live.reset();

        std::unique_ptr<VstHostedEffect> restored = host.start();
        ASSERT_TRUE(restored);
        restored->SetChunk(saved);
        EXPECT_EQ(restored->GetProgram(), kind.program);
        EXPECT_NEAR(restored->GetParameter(volume), changed, 0.01f);
        const double played = NoteLevel(*restored, host);
        EXPECT_NEAR(Decibels(played / heard), 0.0, kLevelTolerance)
            << "played " << played << ", heard " << heard << " when changed, " << unchanged
            << " unchanged";
      }
    }
  }
}
