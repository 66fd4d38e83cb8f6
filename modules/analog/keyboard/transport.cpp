/*
 * Generates a clock, a gate and a start pulse block by block from one record that messages, state
 * text and the host all change. Whatever sets the tempo goes through SetTempo, which limits it and
 * derives half_period, the length the clock loop counts against. Panel messages change the record
 * directly, while host changes are picked up at the start of transport_process. Synchronisation
 * waits as a request until a source is available, so it may be switched on before the port is
 * attached. transport_create wires these functions into the module's slots.
 */
#include "modules/analog/keyboard/transport.h"

#include <algorithm>
#include <cmath>
#include <istream>
#include <string>

#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_text_encoding.h"
#include "modular/modular.h"
#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modular/sync_input_port.h"
#include "modular/truncate.h"
#include "modules/analog/keyboard/tap_tempo.h"

namespace {

constexpr int kStateNameWidth = 13;  // " tempo       ", " sync_on_off "

struct t_transport : t_module_with_rate {
  float tempo = 120;
  float phase = 0;         // samples since the last clock toggle
  float half_period = 0;   // samples per half clock cycle
  float clock_level = 0;
  bool running = false;
  // One-shot: set by a restart or by the host going from stopped to running, and cleared by the
  // next processed block.
  bool start_pulse = false;
  CSyncInputPort* sync_source = nullptr;
  bool sync_requested = false;  // wanted, but no available source yet
  bool sync_active = false;     // tempo and running follow the source
  bool sync_changed = true;     // take the source's state at the next block
  bool last_host_running = false;
  float last_host_tempo = 120;
  KivStopwatch* tap_stopwatch = nullptr;
  TapTempo tap;
};

t_transport* AsTransport(t_module* module) { return static_cast<t_transport*>(module); }

// Positive and finite whatever a message, a state text or a host says; a value that is no
// number keeps the tempo as it was.
float LimitTempo(double tempo, float current) {
  // std::clamp would pass NaN on, as its comparisons are all false; infinities end at one of the
  // limits.
  if (std::isnan(tempo)) return current;
  return static_cast<float>(std::clamp(tempo, static_cast<double>(kTransportMinTempo),
                                       static_cast<double>(kTransportMaxTempo)));
}

// A beat has 240 cycles of two halves, so a half lasts rate * 60 / (tempo * 480) samples: at 48000
// Hz and 120 this is 50. The sample rate must be set first.
void SetTempo(t_transport* t, double tempo) {
  t->tempo = LimitTempo(tempo, t->tempo);
  t->half_period = t->sample_rate * 30 / (t->tempo * kTransportTicksPerBeat);
}

// The whole beats the panel shows: a fraction above .9499 shows as the next whole number.
int WholeBeats(float tempo) {
  // At 120.96 the fraction passes .9499 and this gives 121, while TenthDigit rounds 9.6 to 10 and
  // wraps to 0, so the panel reads 121.0 and not 120.0.
  const int whole = truncate_to_int(tempo);
  return tempo - whole > 0.9499f ? whole + 1 : whole;
}

// The tenths digit the panel shows, rounded, modulo 10.
int TenthDigit(float tempo) {
  const double tenths = (tempo - std::floor(tempo)) * 10;
  const int digit = truncate_to_int(tenths);
  return (tenths - digit > 0.499 ? digit + 1 : digit) % 10;
}

void NotifyTempoAndState(t_transport* t) {
  for (int id : {transport_sync, transport_coarse_tempo, transport_fine_tempo, transport_run}) {
    module_notify(t, id);
  }
}

bool SourceAvailable(const t_transport* t) {
  return t->sync_source && t->sync_source->IsAvailable();
}

// At most one of the two flags is set: active with an available source, requested without one.
// Switching off clears both and leaves tempo and running as they were.
void SetSync(t_transport* t, bool on) {
  t->sync_active = on && SourceAvailable(t);
  t->sync_requested = on && !t->sync_active;
  if (t->sync_active) t->sync_changed = true;
}

void TakeHostState(t_transport* t) {
  const SyncPosition& host = t->sync_source->GetCurrentPosition();
  const bool host_running = host.running != 0;
  // Limited before the comparison, so a host beyond the range, say steadily at 1500, compares as
  // 999.9 in each block and counts as one change; NaN repeats the last tempo and counts as none.
  const float host_tempo = LimitTempo(host.tempo, t->last_host_tempo);
  if (!t->sync_changed && host_running == t->last_host_running &&
      host_tempo == t->last_host_tempo) {
    return;
  }
  if (!t->last_host_running && host_running) t->start_pulse = true;
  t->running = host_running;
  SetTempo(t, host_tempo);
  t->sync_changed = false;
  NotifyTempoAndState(t);
  t->last_host_running = host_running;
  t->last_host_tempo = host_tempo;
}

void TapPress(t_transport* t) {
  // The time is read before the stopwatch restarts, giving the gap since the previous press; the
  // restart also lets the release measure how long this tap was held. The first tap of a series
  // sets no tempo.
  const double seconds = kiv_stopwatch_elapsed(t->tap_stopwatch) / 1e6;
  kiv_stopwatch_start(t->tap_stopwatch);
  t->tap.Press(seconds);
  if (t->tap.GetCount() < 2) return;
  SetTempo(t, t->tap.GetTempo());
  NotifyTempoAndState(t);
}

void transport_process(t_module* module, int frame_count) {
  t_transport* t = AsTransport(module);
  // Taken first, so a host start already shows in this block's gate and pulse. The pointer is
  // checked as well because transport_control can replace it with null while sync_active stays
  // set.
  if (t->sync_active && t->sync_source) TakeHostState(t);
  float* clock = t->io_table[t->input_count + transport_clock_output - 1].samples;
  float* running = t->io_table[t->input_count + transport_running_output - 1].samples;
  float* start = t->io_table[t->input_count + transport_start_output - 1].samples;

  std::fill(start, start + frame_count, 0.0f);
  if (t->start_pulse && frame_count > 0) start[0] = 1;
  t->start_pulse = false;
  std::fill(running, running + frame_count, t->running ? 1.0f : 0.0f);
  // The clock runs whether or not the transport does.
  for (int s = 0; s < frame_count; ++s) {
    t->phase += 1;
    if (t->phase > t->half_period) {
      // Subtracting instead of zeroing keeps the fractional rest: with a half period of 50.4 the
      // toggles come 50 or 51 samples apart and average 50.4.
      t->phase -= t->half_period;
      t->clock_level = 1 - t->clock_level;
    }
    clock[s] = t->clock_level;
  }
}

int transport_receive_message(t_module* module, t_message* message) {
  t_transport* t = AsTransport(module);
  float value;
  if (message->kind == message_int) {
    value = static_cast<float>(message->value);
  } else if (message->kind == message_float) {
    value = message_get_float(*message);
  } else {
    return 0;
  }
  switch (message->parameter_id) {
    case transport_coarse_tempo:
      // The panel sends whole beats less one, and the tenths shown stay: 119 at 98.5 gives 119 + 1
      // + 0.5 = 120.5. Fine tempo then keeps the 120, and 7 gives 120.7.
      SetTempo(t, value + 1.0 + TenthDigit(t->tempo) * 0.1);
      break;
    case transport_fine_tempo:
      SetTempo(t, WholeBeats(t->tempo) + value * 0.1);
      break;
    case transport_sync:
      SetSync(t, value > 0);
      module_notify(t, transport_coarse_tempo);
      module_notify(t, transport_fine_tempo);
      break;
    case transport_run:
      t->running = value > 0;
      module_notify(t, transport_run);
      break;
    case transport_restart:
      t->running = false;
      t->start_pulse = true;
      module_notify(t, transport_run);
      module_notify(t, transport_restart);
      break;
    case transport_tap:
      if (t->sync_active) break;
      // A repeated down message while the tap is held is ignored; it would count as another tap
      // and restart the stopwatch.
      if (value > 0 && !t->tap.IsDown()) {
        TapPress(t);
      } else if (value == 0) {
        t->tap.Release(kiv_stopwatch_elapsed(t->tap_stopwatch) / 1e6);
      }
      break;
    default:
      break;
  }
  return 0;
}

int transport_get_parameter(t_module* module, int parameter_id, t_message* message) {
  const t_transport* t = AsTransport(module);
  int value = 0;
  int result = 0;
  switch (parameter_id) {
    case transport_coarse_tempo: value = WholeBeats(t->tempo) - 1; break;
    case transport_fine_tempo: value = TenthDigit(t->tempo); break;
    case transport_sync: value = t->sync_requested || t->sync_active; break;
    case transport_run: value = t->running; break;
    default: result = 1; break;
  }
  *message = message_make(message_int, parameter_id, module->id, value);
  return result;
}

int transport_query(t_module*, int code) { return code == control_sync_input; }

int transport_control(t_module* module, int code, const t_control_args* args) {
  if (code != control_sync_input) return 0;
  t_transport* t = AsTransport(module);
  t->sync_source = static_cast<CSyncInputPort*>(args ? args->object : nullptr);
  // A source attached after sync was requested, for instance by a state read earlier, takes effect
  // here.
  if (t->sync_requested && SourceAvailable(t)) {
    t->sync_active = true;
    t->sync_requested = false;
    t->sync_changed = true;
  }
  return 1;
}

int transport_write_state(t_module* module, std::ostream& stream, const char* indent) {
  const t_transport* t = AsTransport(module);
  module_write_state_line(stream, indent, "tempo", static_cast<double>(t->tempo),
                          kStateNameWidth);
  module_write_state_line(stream, indent, "sync_on_off",
                          t->sync_requested || t->sync_active ? 1 : 0, kStateNameWidth);
  return 0;
}

int transport_read_state(t_module* module, std::istream& stream) {
  t_transport* t = AsTransport(module);
  std::string name, text;
  double value = 0;
  while (module_read_state_line(stream, &name, &text)) {
    if (!parameter_parse_number(text, &value)) continue;
    if (name == "tempo") {
      SetTempo(t, value);
    } else if (name == "sync_on_off" && truncate_to_int(value) > 0) {
      // A state without sync leaves the synchronisation as it is.
      SetSync(t, true);
    }
  }
  NotifyTempoAndState(t);
  return 0;
}

void transport_set_sample_rate(t_module* module, int sample_rate) {
  t_transport* t = AsTransport(module);
  t->sample_rate = static_cast<float>(sample_rate);
  // half_period counts samples, so the same tempo needs a new one at the new rate.
  SetTempo(t, t->tempo);
}

void transport_destroy(t_module* module) {
  t_transport* t = AsTransport(module);
  kiv_stopwatch_delete(t->tap_stopwatch);
  t->tap_stopwatch = nullptr;
}

}  // namespace

t_module* transport_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  char name[64] = "";
  if (module_read_header(header, &rate, &block_size, name) != 3) return nullptr;
  t_transport* t = module_new_record<t_transport>(header);
  if (!t) return nullptr;
  const bool made = module_init(t, 0, 3);
  t->slots.process = transport_process;
  t->slots.receive_message = transport_receive_message;
  t->slots.get_parameter = transport_get_parameter;
  t->slots.query = transport_query;
  t->slots.control = transport_control;
  t->slots.write_state = transport_write_state;
  t->slots.read_state = transport_read_state;
  t->slots.set_sample_rate = transport_set_sample_rate;
  t->slots.destroy = transport_destroy;
  t->type_name = kiv_strdup("transport");
  t->instance_name = kiv_strdup(name);
  t->tap_stopwatch = kiv_stopwatch_new();
  if (t->tap_stopwatch) kiv_stopwatch_start(t->tap_stopwatch);
  t->sample_rate = rate;
  SetTempo(t, 120);
  if (!made || !t->type_name || !t->instance_name || !t->tap_stopwatch) {
    module_destroy_tree(t);
    return nullptr;
  }
  return t;
}

// The exact value, where the panel shows rounded digits.
float transport_get_tempo(const t_module* module) {
  return static_cast<const t_transport*>(module)->tempo;
}
