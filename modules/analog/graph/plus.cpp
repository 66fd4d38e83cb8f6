/*
 * Sums one to kPlusMaxInputs signals sample by sample into a single output. plus_create checks the
 * header, builds the record and fills its slots; after that the block loop needs only
 * plus_process. With no parameters to keep, reading state merely consumes the text and writing it
 * yields nothing.
 */
#include "modules/analog/graph/plus.h"

#include <istream>
#include <string>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/module_state.h"

namespace {

struct t_plus : t_module_with_rate {};

void plus_process(t_module* module, int frame_count) {
  const float* first = module->io_table[0].samples;
  float* out = module->io_table[module->input_count].samples;
  // Assigns where the later inputs add, so the previous block's sum is dropped and the noise
  // enters once per frame, not once per input.
  for (int n = 0; n < frame_count; ++n) out[n] = first[n] + module_noise(module);
  for (int k = 1; k < module->input_count; ++k) {
    const float* in = module->io_table[k].samples;
    for (int n = 0; n < frame_count; ++n) out[n] += in[n];
  }
}

// Reads the block to its end, whatever it holds.
int plus_read_state(t_module*, std::istream& stream) {
  // Stopping early would leave the rest of the block in the stream for the next reader.
  std::string name;
  std::string value;
  while (module_read_state_line(stream, &name, &value)) {
  }
  return 0;
}

int plus_write_state(t_module*, std::ostream&, const char*) { return 0; }

}  // namespace

t_module* plus_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  int inputs = 0;
  char name[64];
  if (module_read_header(header, &rate, &block_size, &inputs, name) != 4) return nullptr;
  if (inputs < 1 || inputs > kPlusMaxInputs) return nullptr;
  auto* m = module_new_record<t_plus>(header);
  if (!m) return nullptr;
  const bool made = module_init(m, inputs, 1);
  m->slots.process = plus_process;
  m->slots.receive_message = module_return_zero;
  m->slots.write_state = plus_write_state;
  m->slots.read_state = plus_read_state;
  m->slots.set_sample_rate = module_set_sample_rate;
  m->type_name = kiv_strdup("plus");
  m->instance_name = kiv_strdup(name);
  m->sample_rate = rate;
  if (!made || !m->type_name || !m->instance_name) {
    module_destroy_tree(m);
    return nullptr;
  }
  return m;
}
