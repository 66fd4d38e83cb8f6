/*
 * Builds the instrument's synth and fills in its host parameters, the two steps the base document
 * leaves to its subclass. The base calls CreateSynth and installs the result before
 * BuildAutomationParameters runs, because parameters are addressed by module id while the table
 * holds module names, which only an installed synth can resolve. Both use the same parameter set:
 * the synth is given its queues, the table adds its descriptors.
 */
#include "vek/lyrant_document.h"

#include <new>

#include "kiv/core/kiv_diagnostics.h"
#include "modular/modular.h"
#include "modules/analog/graph/lyrant_synth.h"
#include "vek/lyrant_automation_table.h"
#include "vek/vek_parameter_set.h"
#include "vek/vek_processing_guard.h"
#include "vek/vek_registry.h"

namespace {

constexpr char kSource[] = "lyrant_document.cpp";

}  // namespace

std::unique_ptr<Synth> LyrantDocument::CreateSynth(intptr_t first_argument, int sample_rate,
                                                   MidiContext* context) {
  VekProcessingGuard guard(application_, false);
  std::unique_ptr<LyrantSynth> synth(new (std::nothrow) LyrantSynth());
  int pitch_bend_range = 1;
  VekRegistry::GetPitchBendRange(pitch_bend_range);
  // Both pointers are tested before Init, whose arguments dereference the parameter set and draw a
  // seed; a null one ends in the same warning and null result as a failed Init.
  if (!synth || !parameter_set_ ||
      !synth->Init(first_argument, reinterpret_cast<intptr_t>(type_repository_),
                   parameter_set_->GetGuiQueueWriter(), &parameter_set_->GetSynthQueue(),
                   sample_rate, context, sync_port_, GetPolyphony(), pitch_bend_range,
                   NextSynthSeed())) {
    // A synth that failed to initialise is deleted whole; the document keeps what it had.
    kiv_warning(nullptr, kSource, __LINE__, "%s", kiv_text::kObjectInit);
    return nullptr;
  }
  // Reached only after a successful Init, so the document is not attached to a synth that is
  // deleted on return.
  Attach(synth.get());
  return synth;
}

void LyrantDocument::BuildAutomationParameters() {
  if (!parameter_set_ || !synth_ || parameter_set_->GetDescriptors().size() != 1) return;
  for (const LyrantAutomationEntry& entry : kLyrantAutomationTable) {
    const t_module* module = synth_->FindModuleByPath({entry.module});
    if (!module) {
      kiv_trace(kSource, __LINE__, "no module %s for a host parameter", entry.module);
      continue;
    }
    const char* const* value = entry.values;
    switch (entry.kind) {
      case LyrantAutomationEntry::kContinuous:
        parameter_set_->AddParameter(module->id, entry.parameter_id, kParameterPlain, true, true,
                                     static_cast<float>(entry.minimum),
                                     static_cast<float>(entry.maximum),
                                     static_cast<float>(entry.default_value), entry.name, true);
        break;
      case LyrantAutomationEntry::kSwitch:
        parameter_set_->AddSwitchParameter(module->id, entry.parameter_id, true, true,
                                           entry.default_value != 0, entry.name);
        break;
      case LyrantAutomationEntry::kList:
        // A list is added with the range 0..0 and registered by a separate call after its value
        // names, so the names are in place by then.
        parameter_set_->AddParameter(module->id, entry.parameter_id, kParameterList, true, true,
                                     0.0f, 0.0f, static_cast<float>(entry.default_value),
                                     entry.name, false);
        for (; value && *value; ++value) {
          parameter_set_->AddValueName(VekParameterKey{module->id, entry.parameter_id}, *value);
        }
        parameter_set_->RegisterParameter(VekParameterKey{module->id, entry.parameter_id});
        break;
    }
  }
}
