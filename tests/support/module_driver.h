#pragma once
// Runs one module record outside a graph, as a unit test wants it: the test fills the inputs,
// processes, and reads the outputs. Processing runs under the floating-point guard, as a host
// runs the synth.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "kiv/kiv_fpu_guard.h"
#include "modular/modular.h"

class ModuleDriver {
 public:
  // Takes the module (null fails the test's expectations, not the driver); buffers of `frames`.
  explicit ModuleDriver(t_module* module, int frames = 1024) : module_(module), frames_(frames) {
    if (!module_) return;
    const int count = module_->input_count + module_->output_count;
    buffers_.assign(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(frames)));
    // The record owns its io table and frees it with free().
    module_->io_table = static_cast<t_module_io*>(std::calloc(count, sizeof(t_module_io)));
    for (int k = 0; k < count; ++k) module_->io_table[k].samples = buffers_[k].data();
  }
  ~ModuleDriver() { module_destroy_tree(module_); }
  ModuleDriver(const ModuleDriver&) = delete;
  ModuleDriver& operator=(const ModuleDriver&) = delete;

  t_module* module() const { return module_; }
  int frames() const { return frames_; }

  // Inputs and outputs counted from 1.
  std::vector<float>& input(int number) { return buffers_[number - 1]; }
  const std::vector<float>& output(int number) const {
    return buffers_[module_->input_count + number - 1];
  }
  void Fill(int input_number, float value) {
    std::fill(input(input_number).begin(), input(input_number).end(), value);
  }

  void Process(int frames) {
    KivFpuGuard guard;
    module_->slots.process(module_, frames);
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
  t_module* module_;
  int frames_;
  std::vector<std::vector<float>> buffers_;
};
