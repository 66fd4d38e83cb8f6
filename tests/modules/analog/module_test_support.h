#pragma once
// Helpers of the filter and output module tests, beside the messages and state text of
// effect_test_support.h: a module published to a writer, a sweep of every parameter's extremes
// and a modulation signal that reaches them.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/services/kiv_gui_queue.h"
#include "kiv/core/kiv_message.h"
#include "modular/modular.h"
#include "tests/modules/analog/effect_test_support.h"

// Makes the module public and gives it the writer as its notifier, as the graph builder does.
inline void PublishTo(t_module* module, KivGuiQueueWriter* writer, int id = 0) {
  module->notifier = writer;
  module->id = id;
  module_set_public(module, 1);
}

// Every parameter of the module in turn at control position 0 and at 127 (the others as the
// previous steps left them), then all at 0 and all at 127; after each setting `render` runs the
// module and returns what it wrote. Returns a description of the first setting whose output
// holds a NaN, an infinity or a denormal, or an empty text.
template <class Render>
std::string SweepParameterExtremes(t_module* module, Render render) {
  auto check = [&](const std::string& setting) -> std::string {
    for (const std::vector<float>& output : render()) {
      for (size_t i = 0; i < output.size(); ++i) {
        const int kind = std::fpclassify(output[i]);
        if (kind != FP_NORMAL && kind != FP_ZERO)
          return setting + ": sample " + std::to_string(i) + " is " + std::to_string(output[i]);
      }
    }
    return "";
  };
  for (t_parameter_node* node = module->parameters->first; node; node = node->next) {
    for (int position : {0, 127}) {
      SendInt(module, node->parameter->GetId(), position);
      const std::string failure =
          check(std::string(node->parameter->GetName()) + " at " + std::to_string(position));
      if (!failure.empty()) return failure;
    }
  }
  for (int position : {0, 127}) {
    for (t_parameter_node* node = module->parameters->first; node; node = node->next)
      SendInt(module, node->parameter->GetId(), position);
    const std::string failure = check("all at " + std::to_string(position));
    if (!failure.empty()) return failure;
  }
  return "";
}

// A test signal for modulation inputs: full scale, then jumps between +-depth every `period`
// samples, so every guard against jumps and every clamp is reached.
inline std::vector<float> ExtremeModulation(int frames, float depth, int period) {
  std::vector<float> signal(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    signal[static_cast<size_t>(i)] = (i / period) % 2 ? depth : -depth;
  return signal;
}
