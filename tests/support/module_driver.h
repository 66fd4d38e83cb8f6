#pragma once
// Runs one module outside an instrument, as a unit test wants it: the test fills the inputs,
// processes, and reads the outputs, messages and answers, all by number. The module sits alone
// in a WiredRig (every input fed, every output collected); processing runs under the
// floating-point guard, as a host runs the synth.

#include <algorithm>
#include <vector>

#include "kiv/kiv_fpu_guard.h"
#include "modular/modular.h"
#include "tests/support/wired_rig.h"

class ModuleDriver {
 public:
  // Takes the module (a null one leaves module() null); blocks of at most `frames`
  // (WiredRig::kBlock at the most).
  explicit ModuleDriver(t_module* module, int frames = WiredRig::kBlock)
      : module_(rig_.AddAlone<t_module>(module)), frames_(std::min(frames, WiredRig::kBlock)) {
    if (!module_) return;
    inputs_.assign(static_cast<size_t>(module_->input_count),
                   std::vector<float>(static_cast<size_t>(frames_)));
    outputs_.assign(static_cast<size_t>(module_->output_count),
                    std::vector<float>(static_cast<size_t>(frames_)));
  }

  t_module* module() const { return module_; }
  int frames() const { return frames_; }

  // Inputs and outputs counted from 1.
  std::vector<float>& input(int number) { return inputs_[number - 1]; }
  const std::vector<float>& output(int number) const { return outputs_[number - 1]; }
  void Fill(int input_number, float value) {
    std::fill(input(input_number).begin(), input(input_number).end(), value);
  }

  void Process(int frames) {
    for (size_t k = 0; k < inputs_.size(); ++k) {
      std::copy(inputs_[k].begin(), inputs_[k].begin() + frames, rig_.Fed(static_cast<int>(k)));
    }
    {
      KivFpuGuard guard;
      module_->slots.process(module_, frames);
    }
    for (size_t k = 0; k < outputs_.size(); ++k) {
      const float* out = WiredRig::Output(module_, static_cast<int>(k) + 1);
      std::copy(out, out + frames, outputs_[k].begin());
    }
  }
  void Process() { Process(frames_); }

  // Sends a kind 1 (integer) message.
  void Send(int parameter_id, int value) {
    t_message message = message_make(message_int, parameter_id, module_->id, value);
    module_->slots.receive_message(module_, &message);
  }
  // What get_parameter answers, starting from `incoming`.
  int Ask(int parameter_id, int incoming = 0) {
    t_message message = message_make(message_int, parameter_id, module_->id, incoming);
    module_->slots.get_parameter(module_, parameter_id, &message);
    return static_cast<int>(message.value);
  }

 private:
  WiredRig rig_;
  t_module* module_;
  int frames_;
  std::vector<std::vector<float>> inputs_;
  std::vector<std::vector<float>> outputs_;
};
