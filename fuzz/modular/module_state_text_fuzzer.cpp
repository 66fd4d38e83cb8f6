// Reads arbitrary text as module state into a small graph (a root, public modules of two kinds,
// a locked one, a private voice copy), in ordinary and flagged loads, then writes the state and
// checks that it reads back to the same text.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "modular/modular.h"
#include "modular/module_state.h"
#include "modular/parameter_t.h"

namespace {

// Four parameters of four different classes, held by value in the module record, so the pointers
// attached in CreateModule stay good as long as the module does.
struct t_fuzz_module : t_module {
  ExponentialFloatParameter frequency;
  ExponentialFloatZeroParameter depth;
  IntParameter mode;
  SquareFloatParameter level;
};

// Builds a one-input, one-output module. The type and instance names are strdup copies owned by
// the record, and parameter ids run from 1 to 4. Every parameter must be initialised before it is
// attached.
t_fuzz_module* CreateModule(const char* type, const char* name, int version) {
  auto* module = module_new_record<t_fuzz_module>(name);
  if (!module) std::abort();
  module_init(module, 1, 1);
  module->type_name = strdup(type);
  module->instance_name = strdup(name);
  module_set_version(module, version);
  module->frequency.Init(1, 30, 22000, 440, "frequency", display_hertz);
  module->depth.Init(2, 0.05f, 5, 0, "depth", display_seconds_off_at_zero);
  module->mode.Init(3, 0, 3, 1, "mode", display_position);
  module->level.Init(4, 0, 1, 0.5f, "level", display_gain_decibels);
  module_attach_parameter(module, &module->frequency, 0);
  module_attach_parameter(module, &module->depth, param_report_as_text);
  // Flagged out of state reading and writing alike, unlike the other three.
  module_attach_parameter(module, &module->mode, param_no_state_read | param_no_state_write);
  module_attach_parameter(module, &module->level, 0);
  return module;
}

// Skips mode, an integer that cannot be NaN or infinite.
void CheckFinite(const t_fuzz_module* module) {
  if (!std::isfinite(module->frequency.GetValue()) || !std::isfinite(module->depth.GetValue()) ||
      !std::isfinite(module->level.GetValue())) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  t_module* root = module_create_from_header("44100 1024 0 0 main_synth pm");
  t_fuzz_module* filter = CreateModule("filter", "Filter", 2);
  t_fuzz_module* locked = CreateModule("transport", "Clock", 1);
  t_fuzz_module* voice = CreateModule("filter", "Filter2", 2);
  module_add_child(root, filter);
  module_add_child(root, locked);
  module_add_child(root, voice);
  // The voice is tied to the filter as its clone and left out of the public and flagged-load
  // loops, yet CheckFinite still covers it.
  module_add_clone(filter, voice);
  for (t_module* m : {root, static_cast<t_module*>(filter), static_cast<t_module*>(locked)}) {
    module_set_public(m, 1);
  }
  module_set_locked(locked, 1);
  module_connect(filter, 1, locked, 1);

  {
    // Each of the three reads gets a fresh stream, because a read consumes its stream and all must
    // start at the first byte.
    std::istringstream in(text);
    module_read_state_text(root, in);
  }
  // The same three modules must be ended below, after the read that starts at the filter instead
  // of the root.
  for (t_module* m : {root, static_cast<t_module*>(filter), static_cast<t_module*>(locked)}) {
    module_begin_flagged_load(m);
  }
  {
    std::istringstream in(text);
    module_read_tree_state(filter, in, true);
  }
  for (t_module* m : {root, static_cast<t_module*>(filter), static_cast<t_module*>(locked)}) {
    module_end_flagged_load(m);
  }
  {
    std::istringstream in(text);
    module_read_state_text_ex(root, in, nullptr);
  }
  for (const t_fuzz_module* m : {filter, locked, voice}) CheckFinite(m);

  // Whatever was read, the state written now reads back to the same text.
  std::ostringstream first;
  module_write_state_text(root, first);
  // Called only now, so the three reads of arbitrary text meet the clock with its lock in force.
  module_ignore_lock(locked);
  {
    std::istringstream in(first.str());
    module_read_state_text(root, in);
  }
  std::ostringstream second;
  module_write_state_text(root, second);
  // Compares two written texts, never the input, which may be malformed or only partly taken.
  if (first.str() != second.str()) std::abort();

  module_destroy_tree(root);
  return 0;
}
