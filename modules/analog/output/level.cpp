#include "modules/analog/output/level.h"

#include <algorithm>
#include <cmath>
#include <istream>

#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/truncate.h"
#include "modules/analog/common/analog_module.h"

namespace {

constexpr const char* kTypeName = "level";

// 0.15 decade (3 dB of the envelope) per segment; 14 segments at 1.
int SegmentOf(float value) {
  return truncate_to_int(15 + 6.666666666666666 * std::log10(value + 1e-10) - 1);
}

// 80 steps per decade, 127 at 1.
int LevelOf(float value) {
  return std::clamp(truncate_to_int(127 + 80 * std::log10(value + 1e-10)), 0, 127);
}

void UpdateBar(t_module* module, t_level* meter) {
  const int bar = std::clamp(SegmentOf(meter->envelope), 0, 14);
  for (int i = 0; i < bar; ++i) meter->building_segments[i] = 1;
  // The peak dot stands one segment above the top of a bar of the same value.
  if (meter->peak > meter->envelope) {
    const int dot = SegmentOf(meter->peak);
    if (dot >= 15) {
      meter->building_segments[14] = 1;
    } else if (dot >= 1) {
      meter->building_segments[dot] = 1;
    }
  }
  for (int i = 0; i < kLevelSegmentCount; ++i) {
    if (meter->building_segments[i] != meter->reported_segments[i]) {
      module_notify_int(module, level_first_segment + i, meter->building_segments[i]);
      meter->reported_segments[i] = meter->building_segments[i];
    }
    meter->building_segments[i] = 0;
  }
  const int overload = meter->peak > 1 ? 1 : 0;
  if (overload != meter->reported_overload) {
    module_notify_int(module, level_overload, overload);
    meter->reported_overload = overload;
  }
}

void LevelProcess(t_module* module, int frame_count) {
  if (!module->is_public) return;
  auto* meter = static_cast<t_level*>(module);
  const float* input = module->io_table[0].samples;
  const float peak_at_start = meter->peak;
  for (int i = 0; i < frame_count; ++i) {
    // A one-pole smoothing of |2x| with its corner at 1 Hz; the peak falls seven times slower.
    meter->envelope = meter->a * std::fabs(2 * input[i]) - meter->a_minus_one * meter->envelope;
    if (meter->envelope >= meter->peak) {
      meter->peak = meter->envelope;
    } else {
      meter->peak = meter->peak * (meter->a_minus_one - 6) * -0.14285715f;
    }
    const int32_t count = meter->countdown--;
    if (count >= 0) continue;
    meter->countdown = kLevelBarPeriod - 2;
    UpdateBar(module, meter);
  }
  // A non-finite input would hold the meter forever: it starts again from silence.
  if (!std::isfinite(meter->envelope) || !std::isfinite(meter->peak))
    meter->envelope = meter->peak = 0;
  const int level = LevelOf(meter->envelope);
  if (level != meter->reported_level) module_notify_int(module, level_level, level);
  meter->reported_level = level;
  if (meter->peak != peak_at_start) {
    const int peak = LevelOf(std::min(meter->peak, 1.0f));
    if (peak != meter->reported_peak) module_notify_int(module, level_peak, peak);
    meter->reported_peak = peak;
  } else {
    meter->reported_peak = 0;
  }
}

// The meter has no state of its own: it consumes its block and tells the GUI it is clear.
int LevelReadState(t_module* module, std::istream& stream) {
  state_text_skip_block(stream);
  module_notify_int(module, level_overload, 0);
  module_notify_int(module, level_level, 0);
  module_notify_int(module, level_peak, 0);
  return 0;
}

}  // namespace

t_module* level_create(const char* header) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  auto* meter = analog_module_new<t_level>(header, fields.sample_rate, 1, 0);
  if (!meter) return nullptr;
  meter->slots.process = LevelProcess;
  meter->slots.read_state = LevelReadState;
  meter->slots.receive_message = module_return_zero;
  meter->slots.write_state = module_return_zero;
  meter->a = 6.2831855f / fields.sample_rate;
  meter->a_minus_one = meter->a - 1;
  meter->countdown = kLevelBarPeriod - 2;
  if (!analog_module_name_and_attach(meter, kTypeName, fields.name, {})) {
    module_destroy_tree(meter);
    return nullptr;
  }
  return meter;
}
