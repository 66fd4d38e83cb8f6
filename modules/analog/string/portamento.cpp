/*
 * Smooths a pitch signal with a one-pole recursion and wraps it as a module whose callbacks all
 * work on one shared glide record. Messages, state reads and rate changes alter the time, mode or
 * rate and then recompute the cached coefficient, which the sample loop uses as it stands.
 * Processing either copies the pitch or runs that loop, which carries the output, last pitch, jump
 * and silence count from block to block. Creation parses the header, fills the callback slots and
 * returns a complete module or null.
 */
#include "modules/analog/string/portamento.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modular/truncate.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kGateThreshold = 0.1f;
// Silent samples after which legato starts a note at its pitch.
constexpr int kConstantLegatoSilence = 150;
constexpr int kProportionalLegatoSilence = 99;  // more than this
// A pitch change smaller than this is no new jump.
constexpr float kJumpThreshold = 0.0001f;
constexpr int kStateNameWidth = 12;

// The lower bound also keeps the divisor in portamento_set_coefficient above zero.
float SafeTime(double time) {
  if (!(time >= kPortamentoShortestTime)) return kPortamentoShortestTime;  // NaN too
  return static_cast<float>(std::min(time, 1e6));
}

// The downcast holds because portamento_create installs these callbacks on a t_portamento record;
// they must not be put on another module type.
t_portamento* Record(t_module* module) { return static_cast<t_portamento*>(module); }

int portamento_get_parameter(t_module* module, int id, t_message* message) {
  const t_portamento* m = Record(module);
  int value = 0;
  switch (id) {
    case portamento_message_on_off:
      value = m->on_off.GetPosition();
      break;
    case portamento_message_time:
      // Inverts portamento_time_of_position, 12.5 being 1 / 0.08, and rounds to the nearest
      // position: 0.1 s gives ln(100) * 12.5 = 57.6, so 58. Times above about 25.8 s report 127.
      value = static_cast<int>(std::floor(std::log(m->glide.time * 1000.0f) * 12.5f + 0.5f));
      break;
    case portamento_message_constant_time:
      value = m->glide.constant_time ? 1 : 0;
      break;
    case portamento_message_legato:
      value = m->glide.legato ? 1 : 0;
      break;
    default:
      return 1;
  }
  *message = message_make(message_int, id, module->id, std::clamp(value, 0, 127));
  return 0;
}

int portamento_receive_message(t_module* module, t_message* message) {
  t_portamento* m = Record(module);
  float value = 0;
  if (message->kind == message_int) {
    value = static_cast<float>(message->value);
  } else if (message->kind == message_float) {
    value = message_get_float(*message);
  } else {
    return 0;
  }
  PortamentoGlide& glide = m->glide;
  switch (message->parameter_id) {
    case portamento_message_on_off:
      m->on_off.SetPosition(truncate_to_int(value));
      break;
    case portamento_message_time:
      glide.time = portamento_time_of_position(value);
      portamento_set_coefficient(&glide);
      break;
    case portamento_message_constant_time:
      // Only a real change of mode resets the jump. At 1 its square root leaves the set time
      // unscaled until the next pitch change is measured.
      if (glide.constant_time != (value != 0)) {
        glide.jump = 1.0f;
        glide.constant_time = value != 0;
        portamento_set_coefficient(&glide);
      }
      break;
    case portamento_message_legato:
      glide.legato = value != 0;
      // Any legato message restarts the count, so silence from before it does not count towards a
      // snap.
      glide.silence = 0;
      break;
    default:
      break;
  }
  return 0;
}

// Four lines are written on purpose: portamento_read_state takes a block of one to three lines for
// an older one and overrides its mode and legato.
int portamento_write_state(t_module* module, std::ostream& stream, const char* indent) {
  const t_portamento* m = Record(module);
  module_write_state_line(stream, indent, "time", static_cast<double>(m->glide.time),
                          kStateNameWidth);
  module_write_state_line(stream, indent, "on_off", m->on_off.GetValueText(), kStateNameWidth);
  module_write_state_line(stream, indent, "prop_cst", m->glide.constant_time ? 1 : 0,
                          kStateNameWidth);
  module_write_state_line(stream, indent, "legato", m->glide.legato ? 1 : 0, kStateNameWidth);
  return 0;
}

int portamento_read_state(t_module* module, std::istream& stream) {
  t_portamento* m = Record(module);
  PortamentoGlide& glide = m->glide;
  std::string name;
  std::string value;
  int lines = 0;
  while (module_read_state_line(stream, &name, &value)) {
    ++lines;
    double x = 0;
    // Tested before the number parse because this value is stored as the parameter's text.
    if (name == "on_off") {
      m->on_off.SetFromText(value);
    } else if (!parameter_parse_number(value, &x)) {
      continue;  // not finite: refused
    } else if (name == "time") {
      glide.time = SafeTime(x);
    } else if (name == "prop_cst") {
      glide.constant_time = truncate_to_int(x) != 0;
    } else if (name == "legato") {
      glide.legato = truncate_to_int(x) != 0;
    }
  }
  // A block written before the mode and legato existed.
  if (lines >= 1 && lines <= 3) {
    glide.constant_time = true;
    glide.legato = false;
  }
  // Recomputed once after the loop, since the lines may come in any order and the coefficient
  // depends on both time and mode.
  portamento_set_coefficient(&glide);
  glide.output = 0;
  for (int id : {portamento_message_time, portamento_message_on_off,
                 portamento_message_constant_time, portamento_message_legato}) {
    module_notify(m, id);
  }
  return 0;
}

void portamento_set_sample_rate(t_module* module, int rate) {
  t_portamento* m = Record(module);
  // A rate of zero or less keeps the previous one, so the coefficient's division stays valid.
  if (rate > 0) m->glide.rate = static_cast<float>(rate);
  portamento_set_coefficient(&m->glide);
}

void portamento_reset(t_module* module) {
  t_portamento* m = Record(module);
  portamento_set_coefficient(&m->glide);
  m->glide.output = 0;
}

void portamento_process(t_module* module, int frame_count) {
  t_portamento* m = Record(module);
  // Input ids count from 1 but the table from 0, and the output follows the inputs, at index 3.
  const float* pitch = m->io_table[portamento_pitch - 1].samples;
  const float* gate = m->io_table[portamento_gate - 1].samples;
  float* out = m->io_table[m->input_count].samples;
  // While off, the glide state stands still, so switching on resumes from the output it last held.
  if (m->on_off.GetPosition() == 0) {
    std::memcpy(out, pitch, sizeof(float) * static_cast<size_t>(frame_count));
    return;
  }
  portamento_glide(&m->glide, pitch, gate, out, frame_count);
}

}  // namespace

float portamento_time_of_position(float position) {
  // std::clamp would let NaN through, so it is replaced first.
  if (std::isnan(position)) position = 0;
  return SafeTime(0.001 * std::exp(0.08 * std::clamp(position, 0.0f, 127.0f)));
}

void portamento_set_coefficient(PortamentoGlide* glide) {
  const float time = glide->constant_time ? glide->time : glide->time * std::sqrt(glide->jump);
  // With 0.1 s at 44100 Hz this gives 6.283 / 4410 = 0.00142; in proportional mode a jump of 0.25
  // halves the time and doubles it. The cap at 1 keeps the recursion from overshooting its target.
  glide->coefficient = std::min(1.0f, kTwoPi / (time * glide->rate));
}

void portamento_glide(PortamentoGlide* glide, const float* pitch, const float* gate, float* out,
                      int frames) {
  float y = glide->output;
  for (int n = 0; n < frames; ++n) {
    const float x = pitch[n];
    if (gate[n] < kGateThreshold) {
      // The cap stops the counter from overflowing during endless silence.
      glide->silence = std::min(glide->silence + 1, 1 << 30);
    } else {
      glide->silence = 0;
    }
    bool snap = false;
    if (glide->constant_time) {
      // The snap acts while the gate is still low, from the 150th silent sample here and the 100th
      // in the other mode. The first gated sample clears the count, and gliding goes on from the
      // pitch reached.
      snap = glide->legato && glide->silence >= kConstantLegatoSilence;
    } else {
      // Compares neighbouring samples, so a drift below the threshold per sample keeps the old
      // jump and coefficient.
      if (std::fabs(glide->last_input - x) > kJumpThreshold) {
        glide->jump = std::fabs(glide->last_input - x);
        portamento_set_coefficient(glide);
      }
      glide->last_input = x;
      snap = glide->legato && glide->silence > kProportionalLegatoSilence;
    }
    const float a = glide->coefficient;
    // Equals a * x + (1 - a) * y: with a = 0.25, a step from 0 to 1 gives 0.25, then 0.4375.
    y = snap ? x : a * x - (a - 1.0f) * y;
    out[n] = y;
  }
  // Keeps the last pitch current in constant mode, so a later switch to proportional measures its
  // first jump from a recent value.
  if (glide->constant_time && frames > 0) glide->last_input = pitch[frames - 1];
  glide->output = y;
}

t_module* portamento_create(const char* header) {
  float rate = 0;
  int ignored = 0;
  float time = 0;
  char name[64];
  if (module_read_header(header, &rate, &ignored, &time, name) != 4) return nullptr;
  auto* m = module_new_record<t_portamento>(header);
  if (!m) return nullptr;
  // The result is checked further down, together with the string copies and the parameter, so that
  // one cleanup path serves every failure.
  const bool made = module_init(m, portamento_input_count, portamento_output_count);
  m->slots.process = portamento_process;
  m->slots.get_parameter = portamento_get_parameter;
  m->slots.receive_message = portamento_receive_message;
  m->slots.write_state = portamento_write_state;
  m->slots.read_state = portamento_read_state;
  m->slots.set_sample_rate = portamento_set_sample_rate;
  m->slots.reset = portamento_reset;
  m->type_name = kiv_strdup("portamento");
  m->instance_name = kiv_strdup(name);
  if (rate > 0) m->glide.rate = rate;
  m->glide.time = SafeTime(time);
  portamento_set_coefficient(&m->glide);
  m->on_off.Init(portamento_message_on_off, 0, 1, 0, "on_off", display_off_on);
  if (!made || !m->type_name || !m->instance_name ||
      !module_attach_parameter(m, &m->on_off, 0)) {
    module_destroy_tree(m);
    return nullptr;
  }
  return m;
}
