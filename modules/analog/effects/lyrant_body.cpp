/*
 * Passes a stereo signal through an optional linked soundboard and scales the result with a
 * gliding gain. In each block the process slot copies the dry input to the sends, runs the
 * soundboard in place and reads its returns, or takes the dry input directly when no soundboard is
 * used. Parameter changes act outside that path: a preset becomes a message to the soundboard, a
 * level becomes a new target for the gain. The graph has to link the soundboard before a preset is
 * chosen, because linking does not send the current preset.
 */
#include "modules/analog/effects/lyrant_body.h"

#include <algorithm>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modules/analog/effects/soundboard.h"

namespace {

// In samples, so the glide's duration depends on the rate: about 91 ms at 44,100 Hz.
constexpr int kGainRampLength = 4000;

// The cast is unchecked. It holds because these handlers are installed only on records made by
// lyrant_body_create.
t_lyrant_body* AsBody(t_module* module) { return static_cast<t_lyrant_body*>(module); }

// The linked soundboard when it can run: linked, with its buffers in place.
t_module* RunnableSoundboard(const t_lyrant_body* body) {
  t_module* board = body->soundboard;
  return board && board->io_table && board->slots.process ? board : nullptr;
}

// The io table holds the four inputs first and then the four outputs, so output 1 is entry 4 and
// the sends are entries 6 and 7.
void LyrantBodyProcess(t_module* module, int frame_count) {
  t_lyrant_body* body = AsBody(module);
  const float* in_left = body->io_table[0].samples;
  const float* in_right = body->io_table[1].samples;
  const float* board_left = body->io_table[2].samples;
  const float* board_right = body->io_table[3].samples;
  float* out_left = body->io_table[4].samples;
  float* out_right = body->io_table[5].samples;
  float* send_left = body->io_table[6].samples;
  float* send_right = body->io_table[7].samples;

  // With preset 0 the soundboard is not run and the sends are not written in this block.
  t_module* board = body->soundboard_preset.GetPosition() != 0 ? RunnableSoundboard(body) : nullptr;
  if (board) {
    // The sends must be filled before the soundboard runs, and its returns read only afterwards.
    // This order keeps the soundboard's result in the same block as its input.
    std::copy(in_left, in_left + frame_count, send_left);
    std::copy(in_right, in_right + frame_count, send_right);
    board->slots.process(board, frame_count);
  }
  const float* left = board ? board_left : in_left;
  const float* right = board ? board_right : in_right;
  // Both channels use the same gain value, and the step follows them, so the ramp advances once
  // per frame and not once per channel.
  for (int i = 0; i < frame_count; ++i) {
    out_left[i] = body->gain.current * left[i];
    out_right[i] = body->gain.current * right[i];
    ramped_value_step(&body->gain);
  }
}

int LyrantBodyQuery(t_module* module, int code) { return code == control_link_modules ? 1 : 0; }

// Returns 1 when the link was taken. A refused call returns 0 and leaves the earlier link as it
// was.
int LyrantBodyControl(t_module* module, int code, const t_control_args* args) {
  if (code != control_link_modules || !args || args->link_count < 1 || !args->links) return 0;
  t_lyrant_body* body = AsBody(module);
  body->soundboard = args->links[0].module;
  body->link_limit = args->links[0].count;
  return 1;
}

void LyrantBodyParameterChanged(t_module* module, int parameter_id, int reason) {
  t_lyrant_body* body = AsBody(module);
  if (parameter_id == lyrant_body_soundboard_preset) {
    const int preset = body->soundboard_preset.GetPosition();
    t_module* board = body->soundboard;
    // Preset 3 is sent as soundboard preset 2. Preset 0 sends nothing, so the soundboard keeps its
    // last preset while it is not run.
    if (preset > 0 && preset <= body->link_limit && board) {
      t_message message = message_make(message_int, soundboard_preset, board->id, preset - 1);
      board->slots.receive_message(board, &message);
    }
  } else if (parameter_id == lyrant_body_level) {
    const float level = body->level.GetValue();
    // A level read from state text applies at once; any other change glides, which avoids a step
    // in the output.
    if (reason == parameter_set_from_text) {
      ramped_value_jump(&body->gain, level);
    } else {
      ramped_value_set_target(&body->gain, level);
    }
  }
}

}  // namespace

t_module* lyrant_body_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  if (module_read_header(header, &rate, &block_size, name) != 3) return nullptr;
  t_lyrant_body* body = module_new_record<t_lyrant_body>(header);
  if (!body) return nullptr;
  // The result is kept and tested below with the other allocations, so that all failures share one
  // cleanup path.
  const bool made = module_init(body, 4, 4);
  body->slots.process = LyrantBodyProcess;
  body->slots.control = LyrantBodyControl;
  body->slots.query = LyrantBodyQuery;
  body->slots.parameter_changed = LyrantBodyParameterChanged;
  body->slots.set_sample_rate = module_set_sample_rate;
  body->instance_name = kiv_strdup(name);
  body->type_name = kiv_strdup("lyrant_body");
  body->sample_rate = rate;
  body->soundboard_preset.Init(lyrant_body_soundboard_preset, 0, 4, 0, "soundboard_preset",
                               display_position);
  body->level.Init(lyrant_body_level, 0, 2, 1, "level", display_position);
  // Has to follow the Init of level, whose starting value becomes the starting gain.
  ramped_value_init(&body->gain, body->level.GetValue(), kGainRampLength);
  if (!made || !body->instance_name || !body->type_name ||
      !module_attach_parameter(body, &body->soundboard_preset, 0) ||
      !module_attach_parameter(body, &body->level, 0)) {
    module_destroy_tree(body);
    return nullptr;
  }
  return body;
}
