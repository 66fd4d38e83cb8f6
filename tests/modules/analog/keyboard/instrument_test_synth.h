#pragma once
// A small synth for the instrument's module tests: the transport clock ("Clock", id 600) and,
// with a keyboard header, the keyboard ("Keyboard", id 601) fed by the clock, as the instrument
// graph wires them. Every output goes to a sink module unless the test leaves them open (open
// outputs share one scratch buffer). Blocks render under the floating-point guard, as a host
// runs them.

#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_synth_queue.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/synth.h"
#include "modular/sync_input_port.h"
#include "modules/analog/keyboard/pm_polyvkey.h"
#include "modules/analog/keyboard/transport.h"
#include "tests/modular/test_modules.h"

class InstrumentTestSynth : public Synth {
 public:
  static constexpr int kClockId = 600;
  static constexpr int kKeyboardId = 601;
  static constexpr uint32_t kSeed = 7;

  // The header after the sample rate, e.g. " 1024 0.083333336 0 8 Keyboard"; empty for none.
  std::string keyboard_header;
  bool connect_outputs = true;
  // The keyboard's first voices whose outputs stay open even when the others are wired.
  int open_keyboard_voices = 0;
  int sample_rate = 48000;

  t_module* clock = nullptr;
  t_module* keyboard = nullptr;

  bool Start(MidiContext* context, CSyncInputPort* sync = nullptr) {
    return Init(0, 0, &notifier, &queue, sample_rate, context, sync, 1, 0, kSeed);
  }

  // One host block, split into sub-blocks by the synth.
  void Block(MidiContext* context, int frames) {
    KivFpuGuard guard;
    Process(context, nullptr, frames, nullptr);
    if (context) midi_context_clear(context);
  }

  const float* Output(t_module* module, int number) const {
    return module->io_table[module->input_count + number - 1].samples;
  }

  CollectingWriter notifier;
  KivSimpleSynthQueue queue;

 protected:
  bool BuildGraph() override {
    t_module* root = CreateRootModule();
    if (!root) return false;
    const std::string rate = std::to_string(sample_rate);
    clock = transport_create((rate + " 1024 Clock").c_str());
    if (!AddGraphModule(clock, kClockId, true)) return false;
    if (!keyboard_header.empty()) {
      keyboard = pm_polyvkey_create((rate + keyboard_header).c_str());
      if (!AddGraphModule(keyboard, kKeyboardId, true) ||
          module_connect(clock, 1, keyboard, 1) != 1) {
        return false;
      }
    }
    if (connect_outputs) {
      for (t_module* module : {clock, keyboard}) {
        if (module && !Sink(root, module)) return false;
      }
    }
    return module_build_io_tables(GetWireShop(), root) && BuildModuleList();
  }

 private:
  // A plain module with one input per output of `module`, so each output has a net of its own.
  bool Sink(t_module* root, t_module* module) {
    const std::string text = std::to_string(module->output_count) + " 0 Sink";
    t_module* sink = module_create(text.c_str());
    if (!sink) return false;
    module_add_child(root, sink);
    for (int i = 1; i <= module->output_count; ++i) {
      if (module == keyboard && (i - 1) / 3 < open_keyboard_voices) continue;
      if (module_connect(module, i, sink, i) != 1) return false;
    }
    return true;
  }
};

// A host transport that the tests steer.
class TestSyncPort : public CSyncInputPort {
 public:
  bool IsAvailable() const override { return available; }
  void Set(bool running, float tempo) {
    current_.running = running;
    current_.tempo = tempo;
  }
  bool available = true;
};
