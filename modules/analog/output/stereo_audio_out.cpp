/*
 * Copies two input signals into buffers lent by the host, softly limited, or writes zeros there
 * while the switch is off. The control call sets two write positions at the start of a host block,
 * and each process call writes at them and moves them on. A control call must therefore come
 * before the sub-blocks of every host block, or writing would go on past the previous buffers.
 */
#include "modules/analog/output/stereo_audio_out.h"

#include "modular/module_header.h"
#include "modules/analog/common/analog_module.h"

namespace {

constexpr const char* kTypeName = "stereo_audio_out";

int StereoAudioOutQuery(t_module*, int code) { return code == control_audio_output ? 1 : 0; }

int StereoAudioOutControl(t_module* module, int code, const t_control_args* args) {
  if (code != control_audio_output || !args) return 0;
  auto* out = static_cast<t_stereo_audio_out*>(module);
  float** buffers = static_cast<float**>(args->object);
  out->left = buffers ? buffers[0] : nullptr;
  out->right = buffers ? buffers[1] : nullptr;
  return 1;
}

int StereoAudioOutReceiveMessage(t_module* module, t_message* message) {
  if (!message || message->parameter_id != stereo_audio_out_on) return 0;
  auto* out = static_cast<t_stereo_audio_out*>(module);
  if (message->kind == message_int) {
    out->on.SetPosition(static_cast<int>(message->value));
  } else if (message->kind == message_float) {
    out->on.SetPosition(truncate_to_int(message_get_float(*message)));
  } else {
    // A message of any other kind counts as 0 and so silences the output.
    out->on.SetPosition(0);
  }
  // Reports the position the parameter now holds, not the number in the message.
  module_notify_int(module, stereo_audio_out_on_mirror, out->on.GetPosition());
  return 0;
}

int StereoAudioOutGetParameter(t_module* module, int id, t_message* message) {
  auto* out = static_cast<t_stereo_audio_out*>(module);
  const bool known = id == stereo_audio_out_on || id == stereo_audio_out_on_mirror;
  *message = message_make(message_int, id, module->id, known ? out->on.GetPosition() : 0);
  return known ? 0 : 1;
}

void StereoAudioOutProcess(t_module* module, int frame_count) {
  auto* out = static_cast<t_stereo_audio_out*>(module);
  // Without both buffers nothing is written and the positions stay null.
  if (!out->left || !out->right) return;
  const float* left = module->io_table[0].samples;
  const float* right = module->io_table[1].samples;
  const bool on = out->on.GetPosition() != 0;
  for (int i = 0; i < frame_count; ++i) {
    out->left[i] = on ? stereo_soft_limit(left[i]) : 0.0f;
    out->right[i] = on ? stereo_soft_limit(right[i]) : 0.0f;
  }
  // The positions move on while switched off too. With sub-blocks of 64 frames, the second one
  // writes frames 64 to 127 of the host's buffers.
  out->left += frame_count;
  out->right += frame_count;
}

}  // namespace

t_module* stereo_audio_out_create(const char* header) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  auto* out = analog_module_new<t_stereo_audio_out>(header, fields.sample_rate, 2, 0);
  if (!out) return nullptr;
  out->slots.process = StereoAudioOutProcess;
  out->slots.receive_message = StereoAudioOutReceiveMessage;
  out->slots.get_parameter = StereoAudioOutGetParameter;
  out->slots.control = StereoAudioOutControl;
  out->slots.query = StereoAudioOutQuery;
  out->slots.set_sample_rate = module_set_sample_rate;
  out->block_size = fields.block_size;
  out->on.Init(stereo_audio_out_on, 0, 1, 1, "on", display_off_on);
  if (!analog_module_name_and_attach(out, kTypeName, fields.name, {&out->on})) {
    module_destroy_tree(out);
    return nullptr;
  }
  return out;
}
