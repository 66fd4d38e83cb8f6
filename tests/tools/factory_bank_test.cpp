// The shipped library's program bank, MIDI link maps and defaults as a musician meets them: a
// fresh user library (installed from the build's shipped library on the first start) fills the
// program bank from library/factory/bank.txt, the rest "Empty"; the instrument opens with its
// default preset and default MIDI links; and a program change to each assigned program plays
// that program's preset.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_text_encoding.h"
#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "tools/factory_library/factory_layout.h"
#include "vek/vek_midi_bank.h"
#include "vek/vek_midi_program.h"

namespace {

// A text file of the factory folder (beside the manifest).
std::string FactoryText(const std::string& name) {
  std::string folder = LYRANT_FACTORY_MANIFEST;
  folder.erase(folder.find_last_of("/\\") + 1);
  std::string text;
  EXPECT_TRUE(kiv_read_text_file((folder + name).c_str(), text)) << folder + name;
  return text;
}

// "Library/Instruments/Lyrant ZR-3/Factory/X/Y" -> {"Instruments", ..., "Y"}.
std::vector<std::string> TreeNames(const std::string& layout_path) {
  std::vector<std::string> names;
  kiv_split(layout_path, '/', names);
  names.erase(names.begin());
  return names;
}

std::string LastName(const std::string& layout_path) {
  return layout_path.substr(layout_path.rfind('/') + 1);
}

class FactoryBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(read_factory_bank(FactoryText("bank.txt"), bank_, error)) << error;
    std::vector<FactoryNode> nodes;
    ASSERT_TRUE(read_factory_layout(FactoryText("layout.txt"), nodes, error)) << error;
    for (const FactoryNode& node : nodes) {
      if (node.is_default) defaults_[node.kind] = LastName(node.path);
    }
    ASSERT_TRUE(vek_.StartInstrument());  // a fresh identity: the first start installs the library
  }

  TestRegistry registry_;
  ScriptedInteraction boxes_;
  LyrantHeadlessVek vek_;
  std::vector<FactoryProgram> bank_;
  std::map<std::string, std::string> defaults_;  // kind -> name of the default
};

TEST_F(FactoryBankTest, AFreshLibraryCarriesTheBankAndTheDefaults) {
  EXPECT_GE(bank_.size(), 48u);
  std::map<int, std::string> assigned;
  for (const FactoryProgram& program : bank_) assigned[program.number] = program.preset_path;
  const VekMidiBank& bank = *vek_.GetMidiBank();
  for (int number = 1; number <= VekMidiBank::kProgramCount; ++number) {
    const auto program = assigned.find(number);
    const std::string expected =
        program == assigned.end() ? VekMidiProgram::kEmptyName : LastName(program->second);
    EXPECT_EQ(bank.GetProgramName(number), expected) << "program " << number;
    EXPECT_FALSE(bank.GetProgram(number)->IsDirty()) << "program " << number;
  }

  const KivDbRowPtr patch = vek_.GetDatabase()->Patches().GetById(1);
  ASSERT_TRUE(patch);
  std::string name;
  const KivDbRowPtr preset = patch.As<VekDbPatch>()->GetDefaultPreset();
  ASSERT_TRUE(preset);
  preset.As<VekDbPreset>()->GetName(name);
  EXPECT_EQ(name, defaults_["preset"]);
  const KivDbRowPtr links = patch.As<VekDbPatch>()->GetDefaultMidiLink();
  ASSERT_TRUE(links);
  links.As<VekDbMidiLink>()->GetName(name);
  EXPECT_EQ(name, defaults_["midi-link"]);

  // The instrument opens with them.
  EXPECT_EQ(vek_.Document()->GetMidiLinksName(), defaults_["midi-link"]);
  EXPECT_EQ(vek_.MidiLinksText(), FactoryText("midi-links/general.txt"));
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(FactoryBankTest, AProgramChangePlaysTheProgramsPreset) {
  for (const FactoryProgram& program : bank_) {
    const std::string name = LastName(program.preset_path);
    const KivDbRowPtr node = vek_.FindTreeRowByPath(TreeNames(program.preset_path));
    ASSERT_TRUE(node) << program.preset_path;
    vek_.PostMidi(0, 0xC0, static_cast<uint8_t>(program.number - 1), 0);
    std::vector<float> left, right;
    vek_.RenderFrames(LyrantHeadlessVek::kBlock, left, right);
    vek_.DrainProgramChanges();
    EXPECT_EQ(vek_.GetMidiBank()->GetCurrentIndex(), program.number - 1);
    EXPECT_EQ(vek_.Document()->GetPresetName(), name);
    const std::string played = vek_.SynthState();
    // The same preset loaded straight from the library sets the same state.
    ASSERT_TRUE(vek_.Document()->LoadPreset(node)) << name;
    EXPECT_EQ(vek_.SynthState(), played) << "program " << program.number << ", " << name;
  }
  EXPECT_TRUE(boxes_.boxes.empty());
}

}  // namespace
