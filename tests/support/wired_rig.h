#pragma once
// A small wired graph for tests and benchmarks of modules: a root with the modules under test,
// sources whose outputs a test fills and sinks that give every output a buffer of its own,
// joined by real wires so that linked modules share buffers as they do in the instrument. The
// rig owns the graph and destroys it.

#include <algorithm>
#include <string>
#include <vector>

#include "modular/modular.h"
#include "modular/wires.h"

class WiredRig {
 public:
  static constexpr int kBlock = 1024;

  WiredRig() : shop_(wire_shop_create(kBlock)), root_(module_create_from_header(
                                                      "44100 1024 0 0 main_synth pm")) {}
  ~WiredRig() {
    if (root_) module_destroy_tree(root_);
    if (shop_) wire_shop_destroy(shop_);
  }
  WiredRig(const WiredRig&) = delete;
  WiredRig& operator=(const WiredRig&) = delete;

  // Adds a module (a null one is kept out) and returns it.
  template <class Record>
  Record* Add(t_module* module) {
    if (module) module_add_child(root_, module);
    return static_cast<Record*>(module);
  }

  void Connect(t_module* from, int output, t_module* to, int input) {
    module_connect(from, output, to, input);
  }

  // `count` test-filled signals into inputs first..first + count - 1 of the module.
  void Feed(t_module* module, int first, int count) {
    t_module* source = Add<t_module>(module_create((std::string("0 ") + std::to_string(count) +
                                                    " source").c_str()));
    for (int k = 0; k < count; ++k) Connect(source, k + 1, module, first + k);
    for (int k = 0; k < count; ++k) feeds_.push_back({source, k});
  }

  // Outputs first..first + count - 1 of the module into buffers of their own.
  void Collect(t_module* module, int first, int count) {
    t_module* sink = Add<t_module>(module_create((std::to_string(count) + " 0 sink").c_str()));
    for (int k = 0; k < count; ++k) Connect(module, first + k, sink, k + 1);
  }

  // Adds a module with every input fed and every output collected, builds the buffers and
  // returns it; null when it was not made or the buffers could not be.
  template <class Record>
  Record* AddAlone(t_module* module) {
    if (!module) return nullptr;
    Add<t_module>(module);
    Feed(module, 1, module->input_count);
    Collect(module, 1, module->output_count);
    return Build() ? static_cast<Record*>(module) : nullptr;
  }

  // Builds the buffers once every wire is made.
  bool Build() { return module_build_io_tables(shop_, root_); }

  // The buffer of the n-th fed signal (in the order Feed was called, from 0).
  float* Fed(int n) { return feeds_[n].source->io_table[feeds_[n].output].samples; }
  int FedCount() const { return static_cast<int>(feeds_.size()); }
  static float* Input(t_module* module, int number) { return module->io_table[number - 1].samples; }
  static float* Output(t_module* module, int number) {
    return module->io_table[module->input_count + number - 1].samples;
  }

 private:
  struct FedSignal {
    t_module* source;
    int output;
  };
  t_wire_shop* shop_;
  t_module* root_;
  std::vector<FedSignal> feeds_;
};

// Renders a module fed through the rig in blocks: fed signal k takes inputs[k] (zeros past its
// end, and for signals not given); returns the module's outputs first..first + count - 1.
template <class Process>
std::vector<std::vector<float>> RenderBlocks(WiredRig& rig, t_module* module, int first_output,
                                             int output_count,
                                             const std::vector<std::vector<float>>& inputs,
                                             int frames, Process process,
                                             int block = WiredRig::kBlock) {
  std::vector<std::vector<float>> outputs(output_count, std::vector<float>(frames));
  for (int start = 0; start < frames; start += block) {
    const int count = std::min(block, frames - start);
    for (int k = 0; k < rig.FedCount(); ++k) {
      float* fed = rig.Fed(k);
      for (int i = 0; i < count; ++i) {
        const size_t at = static_cast<size_t>(start + i);
        const bool given = static_cast<size_t>(k) < inputs.size() && at < inputs[k].size();
        fed[i] = given ? inputs[k][at] : 0.0f;
      }
    }
    process(count);
    for (int k = 0; k < output_count; ++k) {
      const float* out = WiredRig::Output(module, first_output + k);
      std::copy(out, out + count, outputs[k].begin() + start);
    }
  }
  return outputs;
}
