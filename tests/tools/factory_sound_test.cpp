// Every factory preset sounds as its manifest line says (library/factory/manifest.txt), measured
// where the listener hears it, at the output, at 44.1, 48 and 96 kHz: it sounds soon after the
// first note, never clips and leaves headroom for a loud chord, sits within 4 LU of the bank's
// median loudness on dense music (the default program among the loudest half), plays every note
// of its range in tune (a bowed preset within the bow's 8 cents), keeps each note in its place
// in the stereo field, keeps its attack, decay, brightness and steadiness, its tail dies in time,
// it carries no offset and nothing that is not a number, and the names that promise a difference
// keep it.
//
// The whole bank is measured by the optimised render tool of the release tree ("./lyrant build"
// makes it; the sanitized tree renders too slowly for 55 presets), one rate per test so that
// they run side by side; one preset is measured in this program too, so that the Windows build
// under Wine measures it as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "tests/support/temp_folder.h"
#include "tests/tools/render_test_support.h"
#include "tools/render/factory_manifest.h"
#include "tools/render/manifest_check.h"
#include "tools/render/preset_figures.h"

namespace {

FactoryManifest Manifest() {
  FactoryManifest manifest;
  std::string error;
  EXPECT_TRUE(read_factory_manifest_by_name(LYRANT_FACTORY_MANIFEST, &manifest, &error)) << error;
  return manifest;
}

// Each preset of the shipped library has its manifest line, and each line its preset.
TEST(FactorySound, TheManifestNamesEveryPreset) {
  const FactoryManifest manifest = Manifest();
  const FactoryPresets& presets = factory_presets();
  EXPECT_GE(presets.presets.size(), 48u);
  EXPECT_EQ(manifest.by_name.size(), presets.presets.size());
  for (const FactoryPreset& preset : presets.presets) {
    EXPECT_EQ(manifest.by_name.count(preset.name), 1u) << preset.name;
  }
}

// The instrument's default preset, measured in this program at 44.1 kHz on every twelfth note
// (the loudness against the bank's median is the whole bank's test below).
TEST(FactorySound, TheDefaultPresetSoundsAsMeant) {
  const FactoryManifest manifest = Manifest();
  const FactoryPresets& presets = factory_presets();
  const auto entry = manifest.by_name.find(presets.default_name);
  ASSERT_NE(entry, manifest.by_name.end()) << presets.default_name;
  MeasureScope scope;
  scope.rates = {44100};
  scope.note_step = 12;
  scope.loudness = false;
  PresetFigures figures;
  std::string error;
  ASSERT_TRUE(measure_preset(factory_preset_text(presets.default_name), entry->second, &figures,
                             &error, scope))
      << error;
  for (const std::string& fault : manifest_faults(entry->second, figures, nullptr)) {
    ADD_FAILURE() << presets.default_name << ": " << fault;
  }
  ASSERT_EQ(figures.rates.size(), 1u);
  EXPECT_GE(figures.rates[0].notes.size(), 7u);
}

// The preset text with one line of one module's block set to what `change` makes of its value.
template <typename Change>
std::string Changed(const std::string& text, const std::string& instance, const std::string& name,
                    Change change) {
  std::istringstream lines(text);
  std::string out, line;
  bool inside = false, set = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    if (third == "version") inside = second == instance;
    if (inside && first == name) {
      line = "     " + name + " " + change(second);
      set = true;
    }
    out += line + "\n";
  }
  EXPECT_TRUE(set) << instance << " " << name;
  return out;
}

std::string WithValue(const std::string& text, const std::string& instance,
                      const std::string& name, const std::string& value) {
  return Changed(text, instance, name, [&](const std::string&) { return value; });
}

// Whether one of the faults begins with `what`.
bool HasFault(const std::vector<std::string>& faults, const std::string& what) {
  for (const std::string& fault : faults) {
    if (fault.find(what) != std::string::npos) return true;
  }
  return false;
}

// The checks hear what leaves the instrument: a silent output has no pitch, a body ringing
// wide in the stereo field throws neighbouring notes apart, and an output too loud runs a loud
// chord into the limiter. Before, the pitch was read at the voice and the rest not at all.
TEST(FactorySound, TheChecksHearTheOutput) {
  const std::string name = factory_presets().default_name;
  const std::string base = factory_preset_text(name);
  ManifestEntry entry = Manifest().by_name.at(name);
  entry.lowest_note = 59;
  entry.highest_note = 62;
  entry.image = "spread";
  std::string wide = WithValue(base, "Body", "soundboard_preset", "1");
  for (const auto& [key, value] : {std::pair<const char*, const char*>{"mix", "1.5708"},
                                   {"stereo", "1"},
                                   {"decay", "1"}}) {
    wide = WithValue(wide, "Soundboard", key, value);
  }
  // 26 dB louder.
  const std::string loud = Changed(base, "Eq", "amplitude", [](const std::string& value) {
    std::istringstream in(value);
    std::ostringstream louder;
    in.imbue(std::locale::classic());
    louder.imbue(std::locale::classic());
    double amplitude = 0;
    in >> amplitude;
    louder << 20 * amplitude;
    return louder.str();
  });
  struct Case {
    const char* what;
    std::string text;
    bool chord;  // measure the loud chord (else the notes)
    const char* fault;
  };
  const Case cases[] = {
      {"silent", WithValue(base, "Volume", "amplitude", "0"), false,
       "MIDI 59 has no pitch at 44100 Hz"},
      {"wide", wide, false, "dB from MIDI"},
      {"loud", loud, true, "the loud chord peaks at"},
  };
  for (const Case& c : cases) {
    PresetFigures figures;
    figures.shape.onset_ms = 0;  // the note's shape is not measured here
    figures.brightness_hz = 1;
    figures.rates.emplace_back();
    RateFigures& rate = figures.rates.back();
    rate.rate = 44100;
    std::string error;
    ASSERT_TRUE(c.chord ? measure_chord_peak(c.text, rate.rate, &rate.chord_peak_db, &error)
                        : measure_notes(c.text, entry, rate.rate, 1, &rate.notes, &error))
        << error;
    EXPECT_TRUE(HasFault(manifest_faults(entry, figures, nullptr), c.fault)) << c.what;
  }
}

#if defined(LYRANT_RELEASE_RENDER_TOOL)
// The whole bank through the optimised tool at one rate: "lyrant run --check" names every fault.
void ExpectTheBankAsMeant(int rate) {
  ASSERT_TRUE(std::ifstream(LYRANT_RELEASE_RENDER_TOOL).good())
      << LYRANT_RELEASE_RENDER_TOOL << " is missing: ./lyrant build makes it";
  TempFolder folder;
  const std::string command = std::string("'") + LYRANT_RELEASE_RENDER_TOOL + "' --library '" +
                              LYRANT_FACTORY_LIBRARY_FILE + "' --manifest '" +
                              LYRANT_FACTORY_MANIFEST + "' --folder '" + folder.File("renders") +
                              "' --rate " + std::to_string(rate) +
                              " --jobs 2 --figures --check 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output, faults;
  int measured = 0;
  char line[16384];
  while (std::fgets(line, sizeof line, pipe)) {
    const std::string text = line;
    output += text;
    if (text.rfind("preset\t", 0) == 0) ++measured;
    if (text.rfind("fault\t", 0) == 0) faults += text;
  }
  const int status = pclose(pipe);
  EXPECT_EQ(faults, "");
  EXPECT_EQ(status, 0) << output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
  EXPECT_EQ(measured, static_cast<int>(factory_presets().presets.size()));
}

TEST(FactorySound, EveryPresetSoundsAsMeantAt44100Hz) { ExpectTheBankAsMeant(44100); }
TEST(FactorySound, EveryPresetSoundsAsMeantAt48000Hz) { ExpectTheBankAsMeant(48000); }
TEST(FactorySound, EveryPresetSoundsAsMeantAt96000Hz) { ExpectTheBankAsMeant(96000); }
#endif

}  // namespace
