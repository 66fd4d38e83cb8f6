#pragma once
// The string and voice tests' way of driving one module: the shared ModuleRunner, with blocks
// of a fixed length, inputs filled with constants, processing under the floating-point guard
// (as a host runs the synth) and messages and answers by number.

#include <algorithm>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/support/module_runner.h"

class ModuleDriver {
 public:
  explicit ModuleDriver(t_module* module, int frames = ModuleRunner::kBlock)
      : runner_(module), frames_(std::clamp(frames, 1, ModuleRunner::kBlock)) {}

  t_module* module() const { return runner_.module(); }
  int frames() const { return frames_; }

  // Inputs and outputs counted from 1.
  float* input(int number) { return runner_.input(number); }
  const float* output(int number) { return runner_.output(number); }
  void Fill(int input_number, float value) { std::fill_n(input(input_number), frames_, value); }

  void Process(int frames) {
    KivFpuGuard guard;
    runner_.process(frames);
  }
  void Process() { Process(frames_); }

  void Send(int parameter_id, int value) {
    t_message message = message_make(message_int, parameter_id, module()->id, value);
    module()->slots.receive_message(module(), &message);
  }
  // What get_parameter answers, starting from `incoming`.
  int Ask(int parameter_id, int incoming = 0) {
    t_message message = message_make(message_int, parameter_id, module()->id, incoming);
    module()->slots.get_parameter(module(), parameter_id, &message);
    return static_cast<int>(message.value);
  }

 private:
  ModuleRunner runner_;
  int frames_;
};
