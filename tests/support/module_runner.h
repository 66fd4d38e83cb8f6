#pragma once
// Runs one module in a wired rig (wired_rig.h), for tests and benchmarks of DSP modules: every
// input fed and every output collected, inputs filled from vectors and outputs gathered in
// sub-blocks as the synth runs them. The rig owns the module and destroys it.

#include <algorithm>
#include <vector>

#include "modular/modular.h"
#include "tests/support/wired_rig.h"

class ModuleRunner {
 public:
  static constexpr int kBlock = WiredRig::kBlock;

  // Null when the module was not made or its buffers could not be.
  explicit ModuleRunner(t_module* module) : module_(rig_.AddAlone<t_module>(module)) {}
  ModuleRunner(const ModuleRunner&) = delete;
  ModuleRunner& operator=(const ModuleRunner&) = delete;

  t_module* module() const { return module_; }

  // The buffer of input or output `number` (from 1), kBlock samples.
  float* input(int number) { return WiredRig::Input(module_, number); }
  float* output(int number) { return WiredRig::Output(module_, number); }

  // One call of the process slot over the first `frames` samples of the buffers.
  void process(int frames) { module_->slots.process(module_, frames); }

  // Renders `frames` samples in sub-blocks of at most `block`: input k takes inputs[k - 1] (zeros
  // past its end, and for inputs not given); returns every output.
  std::vector<std::vector<float>> render(const std::vector<std::vector<float>>& inputs, int frames,
                                         int block = kBlock) {
    return RenderBlocks(
        rig_, module_, 1, module_->output_count, inputs, frames,
        [this](int count) { process(count); }, std::clamp(block, 1, kBlock));
  }

  // Input 1 in, output 1 out.
  std::vector<float> render_mono(const std::vector<float>& input, int block = kBlock) {
    return render({input}, static_cast<int>(input.size()), block)[0];
  }

 private:
  WiredRig rig_;
  t_module* module_;
};
