#pragma once
// The instrument's document: a prepatched document whose synth is LyrantSynth and whose host
// parameters are the instrument's automation table (lyrant_automation_table.h), registered once
// per document so their host indices never change, however often the synth is rebuilt.

#include "vek/prepatched_common/prepatched_document.h"

class LyrantDocument : public PrepatchedDocument {
 protected:
  // A new LyrantSynth for the document's polyphony and the registry's pitch-bend range; it
  // observes the document (it holds its voices when a preset is modified). Null after the
  // warning "Object initialization error.\n" when it cannot be initialised.
  std::unique_ptr<Synth> CreateSynth(intptr_t first_argument, int sample_rate,
                                     MidiContext* context) override;
  // Registers the 176 entries in table order, unless the parameter set holds more than its
  // placeholder already.
  void BuildAutomationParameters() override;
};
