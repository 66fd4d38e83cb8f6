/*
 * Builds a real instrument, lets it report its parameters once, and returns what it reported. The
 * synth posts to the Collector, which writes straight into the PanelDefaults being filled, so that
 * object must outlive both. The module ids are read from the same instance, so they belong with
 * the ids in the report keys.
 */
#include "tools/skin/panel_defaults.h"

#include <memory>
#include <stdexcept>

#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_gui_queue.h"
#include "kiv/services/kiv_synth_queue.h"
#include "modular/midi_context.h"
#include "modules/analog/graph/lyrant_synth.h"

namespace {

// Keeps the last report of each parameter.
class Collector : public KivGuiQueueWriter {
 public:
  explicit Collector(PanelDefaults* defaults) : defaults_(defaults) {}

  void Post(const t_message& message) override {
    const std::pair<int, int> key(message.module_id, message.parameter_id);
    if (message.kind == message_int) {
      defaults_->values[key] = static_cast<int>(message.value);
    } else if (message.kind == message_heap_text) {
      // The string takes a copy of the characters, which is needed because the text may be freed
      // just below.
      if (const char* text = message_get_text(message)) defaults_->texts[key] = text;
    }
    // A text that passes to the receiver is ours to free.
    t_message received = message;
    message_free_text(&received);
  }

 private:
  PanelDefaults* defaults_;
};

}  // namespace

PanelDefaults read_panel_defaults() {
  PanelDefaults defaults;
  Collector collector(&defaults);
  KivSimpleSynthQueue queue;
  MidiContext* context = midi_context_create();
  if (!context) throw std::runtime_error("out of memory for the MIDI context");
  {
    KivFpuGuard guard;
    LyrantSynth synth;
    if (!synth.Init(0, 0, &collector, &queue, 44100, context, nullptr, 1, 2, 1)) {
      midi_context_destroy(context);
      throw std::runtime_error("the instrument could not be built");
    }
    for (int module = 0; module < kLyrantModuleCount; ++module) {
      defaults.module_ids[module] = synth.GetModuleId(static_cast<LyrantModule>(module));
    }
    synth.NotifyAllParameters();
  }
  // The block above has already ended the synth that was given this context.
  midi_context_destroy(context);
  return defaults;
}
