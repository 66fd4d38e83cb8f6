#pragma once
// A small module type for the engine's tests: a record with its own parameters, built the way
// every module type's creator builds one, and a writer that keeps what modules post.

#include <string>
#include <vector>

#include "kiv/services/kiv_gui_queue.h"
#include "modular/modular.h"
#include "modular/module_header.h"
#include "modular/parameter_t.h"

struct t_test_tone : t_module_with_rate {
  ExponentialFloatParameter cutoff;    // id 1
  IntParameter mode;                   // id 2
  LinearFloatParameter mix;            // id 3
  ExponentialFloatZeroParameter depth; // id 4, hidden and not in state text
  std::vector<std::pair<int, int>> changes;  // (parameter id, reason)
};

inline void test_tone_parameter_changed(t_module* module, int parameter_id, int reason) {
  static_cast<t_test_tone*>(module)->changes.emplace_back(parameter_id, reason);
}

// "<rate> <block size> <inputs> <outputs> <instance>"; type "test_tone".
inline t_test_tone* test_tone_create(const char* header) {
  float rate = 0;
  int block = 0, inputs = 0, outputs = 0;
  char name[64] = "";
  if (module_read_header(header, &rate, &block, &inputs, &outputs, name) != 5) return nullptr;
  auto* tone = module_new_record<t_test_tone>(header);
  if (!tone) return nullptr;
  module_init(tone, inputs, outputs);
  tone->slots.set_sample_rate = module_set_sample_rate;
  tone->slots.parameter_changed = test_tone_parameter_changed;
  tone->instance_name = strdup(name);
  tone->type_name = strdup("test_tone");
  tone->sample_rate = rate;
  tone->cutoff.Init(1, 30, 22000, 1000, "cutoff", display_hertz);
  tone->mode.Init(2, 0, 3, 1, "mode", display_position);
  tone->mix.Init(3, 0, 1, 0.5f, "mix", display_plain);
  tone->depth.Init(4, 0.05f, 5, 0, "depth", display_seconds);
  module_attach_parameter(tone, &tone->cutoff, 0);
  module_attach_parameter(tone, &tone->mode, 0);
  module_attach_parameter(tone, &tone->mix, 0);
  module_attach_parameter(tone, &tone->depth, param_hidden | param_no_state_write);
  return tone;
}

class CollectingWriter : public KivGuiQueueWriter {
 public:
  ~CollectingWriter() override {
    for (t_message& message : posted) message_free_text(&message);
  }
  void Post(const t_message& message) override { posted.push_back(message); }
  std::vector<t_message> posted;
};
