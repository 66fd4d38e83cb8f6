#pragma once
// Runs one module record outside a synth, for tests and benchmarks of DSP modules: the runner
// gives each input and output a buffer of its own, feeds inputs from vectors and collects
// outputs, in sub-blocks as the synth runs them. It owns the module and destroys it.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modular/modular.h"

class ModuleRunner {
 public:
  static constexpr int kBlock = 1024;

  explicit ModuleRunner(t_module* module) : module_(module) {
    if (!module_) return;
    const int count = module_->input_count + module_->output_count;
    buffers_.assign(static_cast<size_t>(count), std::vector<float>(kBlock, 0.0f));
    std::free(module_->io_table);
    module_->io_table = static_cast<t_module_io*>(
        std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(t_module_io)));
    for (int i = 0; i < count; ++i)
      module_->io_table[i].samples = buffers_[static_cast<size_t>(i)].data();
  }
  ~ModuleRunner() {
    if (module_) module_destroy_tree(module_);
  }
  ModuleRunner(const ModuleRunner&) = delete;
  ModuleRunner& operator=(const ModuleRunner&) = delete;

  t_module* module() const { return module_; }

  // The buffer of input or output `number` (from 1), kBlock samples.
  float* input(int number) { return buffers_[static_cast<size_t>(number - 1)].data(); }
  float* output(int number) {
    return buffers_[static_cast<size_t>(module_->input_count + number - 1)].data();
  }

  // One call of the process slot over the first `frames` samples of the buffers.
  void process(int frames) { module_->slots.process(module_, frames); }

  // Renders `frames` samples in sub-blocks of at most `block`: input k takes inputs[k - 1] (zeros
  // past its end, and for inputs not given); returns every output.
  std::vector<std::vector<float>> render(const std::vector<std::vector<float>>& inputs, int frames,
                                         int block = kBlock) {
    std::vector<std::vector<float>> outputs(static_cast<size_t>(module_->output_count),
                                            std::vector<float>(static_cast<size_t>(frames)));
    block = std::clamp(block, 1, kBlock);
    for (int start = 0; start < frames; start += block) {
      const int count = std::min(block, frames - start);
      for (int k = 0; k < module_->input_count; ++k) {
        float* buffer = input(k + 1);
        for (int i = 0; i < count; ++i) {
          const size_t at = static_cast<size_t>(start + i);
          const bool given =
              static_cast<size_t>(k) < inputs.size() && at < inputs[static_cast<size_t>(k)].size();
          buffer[i] = given ? inputs[static_cast<size_t>(k)][at] : 0.0f;
        }
      }
      process(count);
      for (int k = 0; k < module_->output_count; ++k)
        std::copy(output(k + 1), output(k + 1) + count,
                  outputs[static_cast<size_t>(k)].begin() + start);
    }
    return outputs;
  }

  // Input 1 in, output 1 out.
  std::vector<float> render_mono(const std::vector<float>& input, int block = kBlock) {
    return render({input}, static_cast<int>(input.size()), block)[0];
  }

 private:
  t_module* module_;
  std::vector<std::vector<float>> buffers_;
};
