/*
 * Multiplies one audio signal by a gain that moves gradually towards its target. Messages and
 * parameter changes only set the ramp's target, and the process call steps the ramp once per
 * sample, so a glide runs on across as many blocks as it needs. Creation and state text start the
 * ramp directly at the parameter's value instead.
 */
#include "modules/analog/output/volume.h"

#include <algorithm>

#include "modular/module_header.h"
#include "modules/analog/common/analog_module.h"

namespace {

constexpr const char* kTypeName = "volume";

void VolumeParameterChanged(t_module* module, int id, int reason) {
  if (id != volume_amplitude) return;
  auto* volume = static_cast<t_volume*>(module);
  if (reason == parameter_set_from_text) {
    ramped_value_init(&volume->gain, volume->amplitude.GetValue(), kVolumeRampLength);
  } else {
    ramped_value_set_target(&volume->gain, volume->amplitude.GetValue());
  }
}

int VolumeReceiveMessage(t_module* module, t_message* message) {
  if (!message) return 0;
  auto* volume = static_cast<t_volume*>(module);
  float value = 0;
  if (!analog_message_position(*message, &value)) return 0;
  if (message->parameter_id == volume_amplitude) {
    volume->amplitude.SetPositionFloat(value);
    ramped_value_set_target(&volume->gain, volume->amplitude.GetValue());
  } else if (message->parameter_id == volume_unity) {
    // The parameter keeps its position, so gain and amplitude differ until the amplitude is set
    // again.
    ramped_value_set_target(&volume->gain, 1);
    module_notify(module, volume_amplitude);
  }
  VolumeParameterChanged(module, message->parameter_id, parameter_set_by_message);
  return 0;
}

void VolumeReset(t_module* module) { ramped_value_snap(&static_cast<t_volume*>(module)->gain); }

void VolumeProcess(t_module* module, int frame_count) {
  auto* volume = static_cast<t_volume*>(module);
  const float* input = module->io_table[0].samples;
  // The outputs follow the inputs in the table, so with one input this is entry 1.
  float* output = module->io_table[module->input_count].samples;
  for (int i = 0; i < frame_count; ++i) {
    // Stepping comes first, so the first sample after a new target already moves towards it.
    ramped_value_step(&volume->gain);
    output[i] = input[i] * volume->gain.current + module_noise(module);
  }
}

}  // namespace

t_module* volume_create(const char* header) {
  float sample_rate = 0, amplitude = 0;
  int block_size = 0, ignored = 0;
  char name[64] = "";
  // The five-field form is tried first. For "44100 64 1 main" it stops at the name, where an
  // integer should be, and the four-field form then reads it.
  if (module_read_header(header, &sample_rate, &block_size, &amplitude, &ignored, name) != 5 &&
      module_read_header(header, &sample_rate, &block_size, &amplitude, name) != 4) {
    return nullptr;
  }
  // Written as a negation so that a NaN rate is refused too.
  if (!(sample_rate > 0)) return nullptr;
  auto* volume = analog_module_new<t_volume>(header, sample_rate, 1, 1);
  if (!volume) return nullptr;
  volume->slots.process = VolumeProcess;
  volume->slots.receive_message = VolumeReceiveMessage;
  volume->slots.reset = VolumeReset;
  volume->slots.parameter_changed = VolumeParameterChanged;
  // The default comes from outside: it is kept within the parameter's range.
  volume->amplitude.Init(volume_amplitude, 0, 2, std::clamp(amplitude, 0.0f, 2.0f), "amplitude",
                         display_gain_decibels);
  // The ramp reads the parameter, so the parameter's Init has to come before this.
  ramped_value_init(&volume->gain, volume->amplitude.GetValue(), kVolumeRampLength);
  if (!analog_module_name_and_attach(volume, kTypeName, name, {&volume->amplitude})) {
    module_destroy_tree(volume);
    return nullptr;
  }
  return volume;
}
