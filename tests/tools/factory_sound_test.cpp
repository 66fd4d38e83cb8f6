// Every factory preset sounds as its manifest line says (library/factory/manifest.txt): it sounds
// soon after the first note, never clips, sits within 6 dB of the bank's median loudness, plays
// in tune (a bowed preset within the bow's 8 cents), keeps its attack, decay and brightness, its
// tail dies in time, and it carries no offset and nothing that is not a number.
//
// The whole bank is measured by the optimised render tool of the release tree ("./lyrant build"
// makes it; the sanitized tree renders too slowly for 55 presets); one preset is measured in
// this program too, so that the Windows build under Wine measures it as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/tools/render_test_support.h"
#include "tools/render/factory_manifest.h"
#include "tools/render/manifest_check.h"
#include "tools/render/preset_figures.h"

namespace {

std::map<std::string, ManifestEntry> Manifest() {
  std::map<std::string, ManifestEntry> manifest;
  std::string error;
  EXPECT_TRUE(read_factory_manifest_by_name(LYRANT_FACTORY_MANIFEST, &manifest, &error)) << error;
  return manifest;
}

// Each preset of the shipped library has its manifest line, and each line its preset.
TEST(FactorySound, TheManifestNamesEveryPreset) {
  const std::map<std::string, ManifestEntry> manifest = Manifest();
  const FactoryPresets& presets = factory_presets();
  EXPECT_GE(presets.presets.size(), 48u);
  EXPECT_EQ(manifest.size(), presets.presets.size());
  for (const FactoryPreset& preset : presets.presets) {
    EXPECT_EQ(manifest.count(preset.name), 1u) << preset.name;
  }
}

// The instrument's default preset, measured in this program (the loudness against the bank's
// median is the whole bank's test below).
TEST(FactorySound, TheDefaultPresetSoundsAsMeant) {
  const std::map<std::string, ManifestEntry> manifest = Manifest();
  const FactoryPresets& presets = factory_presets();
  const auto entry = manifest.find(presets.default_name);
  ASSERT_NE(entry, manifest.end()) << presets.default_name;
  PresetFigures figures;
  std::string error;
  ASSERT_TRUE(measure_preset(factory_preset_text(presets.default_name), entry->second, &figures,
                             &error))
      << error;
  for (const std::string& fault : manifest_faults(entry->second, figures, NAN)) {
    ADD_FAILURE() << presets.default_name << ": " << fault;
  }
  EXPECT_FALSE(figures.pitches.empty());
}

#if defined(LYRANT_RELEASE_RENDER_TOOL)
// The whole bank through the optimised tool: "lyrant run --check" names every fault.
TEST(FactorySound, EveryPresetSoundsAsMeant) {
  ASSERT_TRUE(std::ifstream(LYRANT_RELEASE_RENDER_TOOL).good())
      << LYRANT_RELEASE_RENDER_TOOL << " is missing: ./lyrant build makes it";
  TempFolder folder;
  const std::string command = std::string("'") + LYRANT_RELEASE_RENDER_TOOL + "' --library '" +
                              LYRANT_FACTORY_LIBRARY_FILE + "' --manifest '" +
                              LYRANT_FACTORY_MANIFEST + "' --folder '" + folder.File("renders") +
                              "' --figures --check 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output, faults;
  int measured = 0;
  char line[4096];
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
#endif

}  // namespace
