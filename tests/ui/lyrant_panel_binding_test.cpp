// The panel's controls against the instrument itself: every control is bound to a parameter the
// synth has, every host parameter has exactly one control, and the section menus' texts are
// module state the instrument reads.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "kiv/services/kiv_simple_gui_queue.h"
#include "kiv/services/kiv_synth_queue.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "ui/panel/lyrant_panel_layout.h"
#include "ui/panel/lyrant_section_texts.h"
#include "vek/lyrant_automation_table.h"

namespace {

// The instrument as the panel meets it: built, never rendered.
class Instrument {
 public:
  Instrument() {
    context_ = midi_context_create();
    built = synth.Init(0, 0, &notifier_, &queue_, 44100, context_, nullptr, 4, 2, 7);
  }
  ~Instrument() {
    synth.Release();
    midi_context_destroy(context_);
  }
  t_module* Module(LyrantModule module) const {
    return synth.GetModule(synth.GetModuleId(module));
  }
  // The state text of the first voice's module (or the fixed module).
  std::string State(LyrantModule module) {
    std::ostringstream out;
    synth.WriteModuleState(synth.GetModuleId(module), out);
    return out.str();
  }

  LyrantSynth synth;
  bool built = false;

 private:
  KivSimpleGuiQueueWriter notifier_;
  KivSimpleSynthQueue queue_;
  MidiContext* context_ = nullptr;
};

TEST(LyrantPanelBinding, EveryControlHasItsParameterAndEveryHostParameterOneControl) {
  Instrument instrument;
  ASSERT_TRUE(instrument.built);
  std::map<std::pair<int, int>, int> controls;  // (module id, parameter) -> controls
  for (const LyrantControlPlacement& c : kLyrantControls) {
    t_module* module = instrument.Module(c.module);
    ASSERT_NE(module, nullptr) << static_cast<int>(c.module);
    // Meters, texts and momentary buttons show reports or trigger actions: the module answers
    // no value for them. Every other control's parameter has a value.
    EXPECT_TRUE(lyrant_control_has_parameter(c, module))
        << "module " << module->id << " parameter " << c.parameter;
    ++controls[{module->id, c.parameter}];
  }
  int bound = 0;
  for (const LyrantAutomationEntry& entry : kLyrantAutomationTable) {
    const t_module* module = instrument.synth.FindModuleByPath({entry.module});
    ASSERT_NE(module, nullptr) << entry.module;
    const auto found = controls.find({module->id, entry.parameter_id});
    const int count = found == controls.end() ? 0 : found->second;
    // The reserved places of the table have no parameter and no control.
    const bool reserved = std::string(entry.name).rfind("Reserved", 0) == 0;
    EXPECT_EQ(count, reserved ? 0 : 1) << entry.module << " " << entry.parameter_id;
    bound += count;
  }
  EXPECT_EQ(bound, 171);
}

TEST(LyrantPanelBinding, SectionTextsAreModuleStateTheInstrumentReads) {
  // The portamento's block, padded as the module state it is.
  const std::vector<LyrantSectionText> portamento = lyrant_section_texts(33040);
  ASSERT_EQ(portamento.size(), 1u);
  EXPECT_EQ(portamento[0].module, LyrantModule::portamento);
  EXPECT_EQ(portamento[0].text,
            "     time       0.19637 \n     prop_cst   1       \n     legato     0       \n"
            "  }                     \n");
  EXPECT_TRUE(lyrant_section_texts(33061).empty());  // the separator
  EXPECT_TRUE(lyrant_section_texts(33300).empty());
  ASSERT_EQ(lyrant_section_texts(33260).size(), 2u);  // body, then soundboard

  // "Load Pattern 3" turns steps 0, 4, 8 and 12 off and the others on, and nothing else.
  Instrument instrument;
  ASSERT_TRUE(instrument.built);
  const std::string before = instrument.State(LyrantModule::keyboard);
  for (const LyrantSectionText& block : lyrant_section_texts(33064)) {
    EXPECT_EQ(instrument.synth.ApplyParameterText(instrument.synth.GetModuleId(block.module),
                                                  block.text.c_str(), true),
              1);
  }
  t_module* keyboard = instrument.Module(LyrantModule::keyboard);
  const t_parameter_node* first = module_find_parameter_by_name(keyboard, "arp_step_0");
  ASSERT_NE(first, nullptr);
  for (int step = 0; step < 16; ++step) {
    const std::string name = "arp_step_" + std::to_string(step);
    const t_parameter_node* node = module_find_parameter_by_name(keyboard, name.c_str());
    ASSERT_NE(node, nullptr) << name;
    EXPECT_EQ(node->parameter->GetValue(), step % 4 == 0 ? 0.0f : 1.0f) << name;
  }
  // Every other line of the keyboard's state stays as it was.
  std::istringstream old_lines(before), new_lines(instrument.State(LyrantModule::keyboard));
  std::string old_line, new_line;
  int changed = 0;
  while (std::getline(old_lines, old_line) && std::getline(new_lines, new_line)) {
    if (old_line != new_line) {
      ++changed;
      EXPECT_NE(old_line.find("arp_step_"), std::string::npos) << old_line;
    }
  }
  EXPECT_GT(changed, 0);

  // Every line of every section command names a line of its module's state.
  for (int id = 33000; id <= 33280; ++id) {
    for (const LyrantSectionText& block : lyrant_section_texts(id)) {
      const std::string state = instrument.State(block.module);
      std::istringstream lines(block.text);
      std::string name;
      while (lines >> name && name != "}") {
        lines.ignore(1 << 10, '\n');
        // The distortion's block carries a "type" line its module does not know and skips.
        if (block.module == LyrantModule::distortion && name == "type") continue;
        EXPECT_NE(state.find(" " + name + " "), std::string::npos)
            << id << " " << name << "\n" << state;
      }
    }
  }
}

}  // namespace
