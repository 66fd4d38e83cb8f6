/*
 * Generates a low-frequency modulation signal, one value per sample, from a running phase.
 * Messages and state text store plain settings, and Recompute or FullRecompute derives the working
 * values from them and installs the LfoProcess instance for the chosen wave. In each sample
 * LfoProcess handles restarts, advances the clock, reads the shape, scales it by envelope and
 * amplitude, and then moves the phase. Rising clock edges end cycles, draw random values and, when
 * synced, set the phase increment from the measured clock period. A clone can take over its
 * master's clock and phase, which the master saves at the start of a block.
 */
#include "modules/analog/filters/pm_sync_lfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "modular/module_header.h"
#include "modular/module_state.h"
#include "modular/parameter_text.h"
#include "modular/truncate.h"
#include "modules/analog/common/analog_module.h"
#include "modules/analog/common/fast_exp2_bounded.h"
#include "modules/analog/common/sync_step_values.h"

namespace {

using Lfo = t_pm_sync_lfo;

// IsLfo compares this text before a module pointer is cast to Lfo, so no module with another
// layout may carry the same name.
constexpr const char* kTypeName = "pm_sync_lfo";
constexpr float kHigh = 0.1f;          // a clock or gate level at least this high is on
constexpr int kModulationPeriod = 41;  // samples between recomputations of the factors
// Plain settings read from outside are kept where they index a table or divide.
constexpr int kMaximumSteps = 24;
constexpr int kMaximumPulseWidth = 127;
constexpr int kMaximumTempo = 1000;

// The state-text names of the plain settings, padded as they are written.
constexpr int kPlainLineWidth = 22;
// LfoWriteState and LfoReadState share these names. Changing one makes the matching line in
// already saved state text go unrecognised.
constexpr const char* kClockSourceLine = "clock_source_param";
constexpr const char* kTempoCoarseLine = "tempo_coarse_param";
constexpr const char* kTempoFineLine = "tempo_fine_param";
constexpr const char* kStepsLine = "steps_param";
constexpr const char* kWaveTypeLine = "wave_type_param";
constexpr const char* kWavePolarityLine = "wave_polarity_param";
constexpr const char* kPulseWidthLine = "pulse_width_param";
constexpr const char* kDoResetLine = "do_reset_on_gate";

bool IsLfo(const t_module* module) {
  return module && module->type_name && std::strcmp(module->type_name, kTypeName) == 0;
}

// Gives null for a missing master and for one of another type, so callers need a single test.
const Lfo* MasterOf(const Lfo* lfo) {
  return IsLfo(lfo->master) ? static_cast<const Lfo*>(lfo->master) : nullptr;
}

// Zero steps means free-running at the tempo setting; from 1 up the clock input sets the speed.
bool Synced(const Lfo* lfo) { return lfo->steps >= 1; }

float SignedValue(const Parameter& depth, const Parameter& inverted) {
  return inverted.GetPosition() > 0 ? -depth.GetValue() : depth.GetValue();
}

// Without edges the sample count would run on and overflow. At 48 kHz it reaches the limit after
// about 12.4 hours and stays there.
int32_t SaturatingIncrement(int32_t value) { return value < INT32_MAX ? value + 1 : value; }

// --- Random values ------------------------------------------------------------------------------

// Sets the value of the cycle and starts the gliding ramp toward it over about one cycle.
void SetRandomValue(Lfo* lfo, float value) {
  lfo->random_value = value;
  // The cycle length is estimated from the last clock period: 500 samples and 30 periods per cycle
  // give a ramp of 15000 samples. This must run before OnRisingEdge clears samples_since_edge.
  const int32_t length =
      truncate_to_int(static_cast<double>(lfo->samples_since_edge) * lfo->periods_per_cycle);
  lfo->random_ramp.target = value;
  // With no measured period there is nothing to glide over, and the division below would be by
  // zero, so the value is taken at once.
  if (length <= 0) {
    ramped_value_jump(&lfo->random_ramp, value);
    return;
  }
  lfo->random_ramp.remaining = length;
  lfo->random_ramp.increment = (value - lfo->random_ramp.current) / static_cast<float>(length);
}

void DrawRandomValue(Lfo* lfo) {
  // The factor is 2 / 32767, so a draw of 0 gives -1 and a draw of 32767 gives 1.
  SetRandomValue(lfo, static_cast<float>(module_rand(lfo)) * 0.00006103702f - 1);
}

// --- Recomputations by message id
// -----------------------------------------------------------------

void RecomputeTempo(Lfo* lfo) {
  lfo->tempo = static_cast<float>(lfo->tempo_coarse) + static_cast<float>(lfo->tempo_fine) * 0.1f;
  // Half a period of the internal clock, which runs 240 periods per beat: at 120 beats per minute
  // and 48000 samples per second it is 1440000 / 28800 = 50 samples. Divisor and tempo stay above
  // zero because tempo_coarse is kept at 1 or more.
  lfo->half_period = lfo->sample_rate * 30 / (lfo->tempo * 240);
  // Written back so that alt_tempo agrees with the two plain settings, whichever of them was
  // changed.
  lfo->alt_tempo.SetValue(lfo->tempo);
}

// The free-running speed as a tempo: whole beats per minute and tenths.
void SplitAltTempo(Lfo* lfo) {
  const float value = lfo->alt_tempo.GetValue();
  const float whole = std::trunc(value);
  lfo->tempo_coarse = std::clamp(truncate_to_int(whole), 1, kMaximumTempo);
  // Finer fractions are cut off: 120.37 becomes 120 and 3, and RecomputeTempo then sets alt_tempo
  // to 120.3.
  lfo->tempo_fine = std::clamp(truncate_to_int((value - whole) * 10), 0, 9);
}

void RecomputeSlopes(Lfo* lfo) {
  // Two straight lines: from 1 at phase 0 down to -1 at g, then up to 1 at phase 1. For g = 0.5
  // the slopes are -4 and 4 and the offset is -3, so phase 0.75 gives 0. g must lie strictly
  // between 0 and 1, or a division by zero follows.
  const float g = lfo->breakpoint;
  lfo->falling_slope = -2 / g;
  lfo->rising_slope = 2 / (1 - g);
  lfo->rising_offset = -1 - g * lfo->rising_slope;
}

void RecomputeSteps(Lfo* lfo) {
  // steps indexes sync_step_values below, so it has to be in range first.
  lfo->steps = std::clamp(lfo->steps, 0, kMaximumSteps);
  // The number of steps decides the clock source. This replaces a clock_source read from state
  // text or set by an earlier message.
  lfo->clock_source = lfo->steps >= 1 ? 1 : 0;
  // Counted in clock periods: a table value of 0.5 gives 30 periods per cycle.
  lfo->periods_per_cycle = truncate_to_int(sync_step_values[lfo->steps] * 60);
  RecomputeSlopes(lfo);
}

void RecomputePulseWidth(Lfo* lfo) {
  lfo->pulse_width = std::clamp(lfo->pulse_width, 0, kMaximumPulseWidth);
  lfo->pulse_fraction = static_cast<float>(lfo->pulse_width) * 0.007874016f;
  // Maps widths 0 to 127 onto 0.05 to 0.95, so neither slope divides by zero. Width 64 gives a
  // breakpoint of about 0.504.
  lfo->breakpoint = static_cast<float>(lfo->pulse_width) * 0.007086614f + 0.05f;
  RecomputeSlopes(lfo);
}

// Declared early because Recompute needs it, while its body names the LfoProcess instances defined
// further down.
void InstallRenderer(Lfo* lfo);

void RecomputePolarity(Lfo* lfo) {
  // Other values leave the present factor in place. Of the shapes, just Sine applies it.
  if (lfo->wave_polarity == 0) lfo->polarity = 1;
  if (lfo->wave_polarity == 1) lfo->polarity = -1;
}

// A new `phase` moves the offset, and the running phase with it.
void RecomputePhase(Lfo* lfo) {
  const float setting = lfo->phase_setting.GetValue();
  // An unchanged setting returns here, so a FullRecompute neither shifts the running phase nor
  // draws a new random offset.
  if (setting == lfo->applied_phase) return;
  // With restart on gate the offset is the setting itself. Otherwise it is drawn between 0 and the
  // setting: 0.5 with a draw of 16384 gives about 0.25.
  const float offset = lfo->do_reset_on_gate
                           ? setting
                           : static_cast<float>(module_rand(lfo)) * setting * (1.0f / 32767);
  // Keeps the distance already covered: phase 0.7 with offset 0.2 and a new offset of 0.5 becomes
  // 1.0.
  lfo->phase = offset + (lfo->phase - lfo->phase_offset);
  lfo->phase_offset = offset;
  lfo->applied_phase = setting;
}

void RequestRetriggerAllIfLeading(Lfo* lfo) {
  // This is just a request; the next LfoProcess block carries it out for this module and its
  // clones.
  if (lfo->clones) lfo->retrigger_all = 1;
}

// `once` needs restart on gate: turning one on turns the other on, and restart off turns once
// off; the panel hears of the switch that moved.
void DoResetTurnedOff(Lfo* lfo) {
  RequestRetriggerAllIfLeading(lfo);
  if (lfo->once.GetPosition() > 0) {
    lfo->once.SetPosition(0);
    module_notify(lfo, pm_sync_lfo_once);
  }
}

void OnceChanged(Lfo* lfo) {
  if (lfo->once.GetPosition() > 0 && !lfo->do_reset_on_gate) {
    lfo->do_reset_on_gate = 1;
    module_notify(lfo, pm_sync_lfo_do_reset_on_gate);
  }
}

// Runs after the plain setting has been stored. Ids without derived values, such as the modulation
// depths, fall through to the default.
void Recompute(Lfo* lfo, int id) {
  switch (id) {
    case pm_sync_lfo_alt_tempo:
      // The split comes first, because RecomputeTempo works from the whole and tenth parts.
      SplitAltTempo(lfo);
      RecomputeTempo(lfo);
      break;
    case pm_sync_lfo_tempo_coarse:
    case pm_sync_lfo_tempo_fine:
      RecomputeTempo(lfo);
      break;
    case pm_sync_lfo_steps:
      RecomputeSteps(lfo);
      break;
    case pm_sync_lfo_wave_type:
      InstallRenderer(lfo);
      break;
    case pm_sync_lfo_wave_polarity:
      RecomputePolarity(lfo);
      break;
    case pm_sync_lfo_pulse_width:
      RecomputePulseWidth(lfo);
      break;
    case pm_sync_lfo_phase:
      RecomputePhase(lfo);
      break;
    case pm_sync_lfo_env_delay:
      lfo_delay_fade_set_delay(&lfo->envelope, lfo->env_delay.GetValue(), lfo->sample_rate);
      break;
    case pm_sync_lfo_env_fade:
      lfo_delay_fade_set_fade(&lfo->envelope, lfo->env_fade.GetValue(), lfo->sample_rate);
      break;
    case pm_sync_lfo_do_reset_on_gate:
      if (!lfo->do_reset_on_gate) DoResetTurnedOff(lfo);
      break;
    case pm_sync_lfo_once:
      OnceChanged(lfo);
      break;
    default:
      break;
  }
}

// Used where many settings may have changed together: at creation, on reset and after reading
// state. RecomputePulseWidth follows RecomputeSteps, so the slopes are finally computed from the
// fresh breakpoint.
void FullRecompute(Lfo* lfo) {
  lfo_delay_fade_set_delay(&lfo->envelope, lfo->env_delay.GetValue(), lfo->sample_rate);
  lfo_delay_fade_set_fade(&lfo->envelope, lfo->env_fade.GetValue(), lfo->sample_rate);
  RecomputeTempo(lfo);
  RecomputeSteps(lfo);
  RecomputePulseWidth(lfo);
  InstallRenderer(lfo);
  RecomputePolarity(lfo);
  if (!lfo->do_reset_on_gate) RequestRetriggerAllIfLeading(lfo);
  RecomputePhase(lfo);
  // Must come before OnceChanged. If stored settings have once on and restart off, once gives way
  // here; in the other order restart would be switched on instead.
  if (!lfo->do_reset_on_gate && lfo->once.GetPosition() > 0) {
    lfo->once.SetPosition(0);
    module_notify(lfo, pm_sync_lfo_once);
  }
  OnceChanged(lfo);
}

// --- Clock, cycle and retrigger -------------------------------------------------------------

// Advances the clock by one sample; true on a rising edge.
bool AdvanceClock(Lfo* lfo, float clock_input) {
  if (lfo->clock_source == 0) {
    lfo->clock_counter += 1;
    if (lfo->clock_counter > lfo->half_period) {
      // Subtracting instead of clearing keeps the fraction, so the clock does not drift: with a
      // half period of 50.4 the counter goes from 51 to 0.6.
      lfo->clock_counter -= lfo->half_period;
      lfo->clock_level = lfo->clock_level <= 0.5f ? 1.0f : 0.0f;
    }
  } else if (lfo->clock_source == 1) {
    // The input level serves as the clock level. With a source other than 0 or 1 the level stays
    // as it was.
    lfo->clock_level = clock_input;
  }
  if (lfo->clock_level < kHigh) {
    lfo->edge_state = 0;
    return false;
  }
  // A high level counts once; the level has to fall below kHigh before another edge can be
  // reported.
  if (lfo->edge_state != 0) return false;
  lfo->edge_state = 1;
  return true;
}

// Rounding down makes this work for negative phases too: -0.25 becomes 0.75.
float Wrapped(float phase) { return phase - std::floor(phase); }

void OnRisingEdge(Lfo* lfo) {
  const bool synced = Synced(lfo);
  // The count rises by one per edge, so with 30 periods the cycle ends on the edge that finds 30
  // already counted, and that edge becomes the first of the next cycle.
  if (lfo->edge_count >= lfo->periods_per_cycle) {
    lfo->edge_count = 0;
    if (lfo->once.GetPosition() > 0) {
      // The flag stays set until a gate restarts the wave in LfoProcess.
      lfo->one_cycle_done = 1;
    } else if (synced) {
      lfo->phase = lfo->phase_offset;
    } else if (lfo->phase >= 1) {
      lfo->phase = Wrapped(lfo->phase);
    }
    const Lfo* master = MasterOf(lfo);
    // Without restart on gate a clone takes its master's random value, so both follow the same
    // sequence.
    if (!lfo->do_reset_on_gate && master) {
      SetRandomValue(lfo, master->random_value);
    } else {
      DrawRandomValue(lfo);
    }
  }
  if (!synced) {
    // A free-running phase is wrapped on clock edges, not on the sample where it passes 1. The
    // shapes therefore have to cope with phases of 1 and above.
    if (lfo->phase >= 1) lfo->phase = Wrapped(lfo->phase);
  } else if (lfo->samples_since_edge == 0) {
    // An edge on the first sample after a reset has no measured period to divide by, so the phase
    // waits for the next edge.
    lfo->increment = 0;
  } else {
    // The phase reaches the end of its cycle on the N-th clock period.
    const float end = lfo->phase_offset > 0 ? 1 + lfo->phase_offset : 1;
    const float periods = static_cast<float>(lfo->periods_per_cycle - lfo->edge_count);
    // The remaining way is spread over the remaining samples: at phase 0.4 with offset 0, 30
    // periods, 12 edges counted and 100 samples per period, this is 0.6 / 1800. Doing it again on
    // each edge corrects for a changing clock. The minimum of 1 keeps the divisor above zero.
    lfo->increment = (end - lfo->phase) /
                     (std::max(periods, 1.0f) * static_cast<float>(lfo->samples_since_edge));
    // The phase is already past the end, so it waits there until the cycle is over instead of
    // running backwards.
    if (lfo->increment < 0) {
      lfo->phase = 1 + lfo->phase_offset;
      lfo->increment = 0;
    }
  }
  ++lfo->edge_count;
  // Cleared last, because the random ramp and the increment above both use the old count.
  lfo->samples_since_edge = 0;
}

void Retrigger(Lfo* lfo) {
  lfo->retrigger_pending = 0;
  const Lfo* master = MasterOf(lfo);
  // A clone continues from the master's saved position, clock included, so the two stay in step.
  // Without a valid master it restarts at its own offset like any other module.
  if (lfo->copy_request && master) {
    const lfo_clone_state& s = master->saved;
    // The master's phase brought into [0, 1): 1 or more starts again at 0.
    lfo->phase = s.phase >= 1 ? 0.0f : s.phase < 0 ? Wrapped(s.phase) : s.phase;
    lfo->edge_count = s.edge_count;
    lfo->clock_level = s.clock_level;
    lfo->edge_state = s.edge_state;
    lfo->clock_counter = s.clock_counter;
    lfo->samples_since_edge = s.samples_since_edge;
    lfo->copy_request = 0;
    return;
  }
  lfo->edge_count = 0;
  lfo->phase = lfo->phase_offset;
}

void RetriggerClone(t_module* clone) {
  if (!IsLfo(clone)) return;
  auto* lfo = static_cast<Lfo*>(clone);
  // Sets flags alone; the clone does the copying in its own next block.
  lfo->copy_request = 1;
  lfo->retrigger_pending = 1;
}

// --- Wave shapes --------------------------------------------------------------------------------
// Each gives the sample at the current phase and says whether the phase may advance.

bool BeforeCycleEnd(const Lfo* lfo) { return lfo->phase < 1 + lfo->phase_offset; }

float Sine(Lfo* lfo, bool* advance) {
  const float e = lfo->phase;
  *advance = BeforeCycleEnd(lfo) && !(lfo->one_cycle_done && lfo->once.GetPosition() > 0);
  // The phase is wrapped for the polynomial: 1.25 reads as 0.25.
  return lfo_sine_polynomial(e - std::floor(e)) * lfo->polarity;
}

float Triangle(Lfo* lfo, bool* advance) {
  const float e = lfo->phase, w = lfo->phase_offset, p = lfo->pulse_fraction;
  *advance = true;
  if (e < p) return 1 + lfo->falling_slope * e;
  if (e < 1) return lfo->rising_slope * e + lfo->rising_offset;
  // A cycle that starts at an offset runs on past 1 up to 1 plus that offset. With offset 0.25,
  // phase 1.1 is read as 0.1, and at 1.25 the phase stops.
  if (e < p + 1 && w > e - 1) return 1 + lfo->falling_slope * (e - 1);
  if (e < 1 + w && w > 0) return lfo->rising_slope * (e - 1) + lfo->rising_offset;
  *advance = false;
  return 1 + lfo->falling_slope * w;
}

float Rectangle(Lfo* lfo, bool* advance) {
  const float e = lfo->phase, w = lfo->phase_offset, p = lfo->pulse_fraction;
  *advance = true;
  // The pulse fraction is the high part of the cycle: width 64 gives 1 for about the first 50.4
  // percent, then -1.
  if (e <= p) return 1;
  if (e < 1) return -1;
  if (e <= p + 1 && w > e - 1) return 1;
  *advance = e < 1 + w && w > 0;
  return -1;
}

float SteppedRandom(Lfo* lfo, bool* advance) {
  *advance = BeforeCycleEnd(lfo);
  // The phase has no influence on the level, which changes when a cycle ends or a gate restarts
  // the wave.
  return lfo->random_value;
}

float GlidingRandom(Lfo* lfo, bool* advance) {
  *advance = BeforeCycleEnd(lfo);
  const float value = lfo->random_ramp.current;
  // The ramp moves on every sample whether or not the phase may advance.
  ramped_value_step(&lfo->random_ramp);
  return value;
}

// --- Block processing
// -----------------------------------------------------------------------------

void SaveCloneState(Lfo* lfo) {
  // The values are matched to the fields of lfo_clone_state by position, so both orders must be
  // changed together.
  lfo->saved = {lfo->phase,      lfo->edge_count,    lfo->clock_level,
                lfo->edge_state, lfo->clock_counter, lfo->samples_since_edge};
}

void RecomputeModulation(Lfo* lfo, float rate_depth, float amplitude_depth, float rate_input,
                         float amplitude_input, bool always) {
  // Within a block a factor is recomputed just when its input has moved and its depth is not 0.
  // The forced call at the start of a block picks up changed depths. A depth of 2 with an input of
  // 0.5 gives 2 to the power 1, about double speed.
  if (always || (rate_depth != 0 && rate_input != lfo->rate_input)) {
    lfo->rate_input = rate_input;
    lfo->rate_factor = fast_exp2_bounded(rate_depth * rate_input);
  }
  if (always || (amplitude_depth != 0 && amplitude_input != lfo->amplitude_input)) {
    lfo->amplitude_input = amplitude_input;
    lfo->amplitude_factor = fast_exp2_bounded(amplitude_depth * amplitude_input);
  }
}

template <float (*Shape)(Lfo*, bool*)>
void LfoProcess(t_module* module, int frame_count) {
  auto* lfo = static_cast<Lfo*>(module);
  // Handled before the on_off test, so a switched-off leader still passes the restart on to its
  // clones.
  if (lfo->retrigger_all) {
    lfo->retrigger_all = 0;
    lfo->retrigger_pending = 1;
    for (t_clone_node* node = lfo->clones; node; node = node->next) RetriggerClone(node->clone);
  }
  const t_module_io* io = module->io_table;
  float* output = io[module->input_count].samples;
  if (lfo->on_off.GetPosition() == 0) {
    // Once the buffer has been cleared, later blocks of the same or smaller size skip the work.
    // This relies on nothing else writing to the output; rendering again sets the count back to 0.
    if (lfo->zeroed_frames < frame_count) {
      std::memset(output, 0, sizeof(float) * static_cast<size_t>(frame_count));
      lfo->zeroed_frames = frame_count;
    }
    return;
  }
  lfo->zeroed_frames = 0;
  const float* clock = io[0].samples;
  const float* gate = io[1].samples;
  const float* amplitude_input = io[2].samples;
  const float* rate_input = io[3].samples;
  const bool synced = Synced(lfo);
  // When synced, the clock sets the speed, so the depth of 0 holds the rate factor at 2 to the
  // power 0.
  const float rate_depth = synced ? 0 : SignedValue(lfo->rate_mod, lfo->rate_mod_inv);
  const float amplitude_depth = SignedValue(lfo->amp_mod, lfo->amp_mod_inv);
  RecomputeModulation(lfo, rate_depth, amplitude_depth, rate_input[0], amplitude_input[0], true);
  // One cycle per beat: 120 beats per minute are 2 cycles per second, or 24000 samples per cycle
  // at 48 kHz. The synced increment is kept from the last edge instead.
  if (!synced) lfo->increment = lfo->tempo * 0.016666668f / lfo->sample_rate;
  int modulation_countdown = kModulationPeriod - 1;
  for (int i = 0; i < frame_count; ++i) {
    // A pending retrigger takes this sample's turn; a gate that is high is looked at on the next
    // one.
    if (lfo->retrigger_pending) {
      Retrigger(lfo);
    } else if (gate[i] >= kHigh) {
      // The latch limits a held gate to one restart. A gate that began with restart off has left
      // it clear, so switching restart on during that gate restarts the wave.
      if (!lfo->gate_latch && lfo->do_reset_on_gate) {
        lfo->gate_latch = 1;
        lfo->edge_count = 0;
        lfo->one_cycle_done = 0;
        lfo->phase = lfo->phase_offset;
        DrawRandomValue(lfo);
      }
    } else {
      lfo->gate_latch = 0;
    }
    // Saved after the restarts and before the clock moves, the same point at which Retrigger loads
    // it in a clone. The clone then advances its own clock from there.
    if (i == 0) SaveCloneState(lfo);
    if (AdvanceClock(lfo, clock[i])) OnRisingEdge(lfo);
    // The edge sample itself counts as 1, so edges 100 samples apart are measured as exactly 100.
    lfo->samples_since_edge = SaturatingIncrement(lfo->samples_since_edge);
    if (--modulation_countdown < 0) {
      modulation_countdown = kModulationPeriod - 1;
      RecomputeModulation(lfo, rate_depth, amplitude_depth, rate_input[i], amplitude_input[i],
                          false);
    }
    bool advance = false;
    const float value = Shape(lfo, &advance);
    output[i] = value * lfo_delay_fade_next(&lfo->envelope, gate[i], lfo->sample_rate) *
                lfo->amplitude_factor;
    // The phase moves after the output is computed, so a restarted wave sounds first at its
    // offset.
    if (advance) lfo->phase += lfo->rate_factor * lfo->increment;
  }
}

void InstallRenderer(Lfo* lfo) {
  switch (lfo->wave_type) {
    case lfo_sine:
      lfo->slots.process = LfoProcess<Sine>;
      break;
    case lfo_rectangle:
      lfo->slots.process = LfoProcess<Rectangle>;
      break;
    case lfo_stepped_random:
      lfo->slots.process = LfoProcess<SteppedRandom>;
      break;
    case lfo_gliding_random:
      lfo->slots.process = LfoProcess<GlidingRandom>;
      break;
    default:
      // Takes the triangle and any unlisted value, which matters because wave_type is stored
      // unclamped from messages and state text.
      lfo->slots.process = LfoProcess<Triangle>;
      break;
  }
}

// --- Slots
// ----------------------------------------------------------------------------------------

int LfoReceiveMessage(t_module* module, t_message* message) {
  float position = 0;
  // A message without a readable position changes nothing.
  if (!message || !analog_message_position(*message, &position)) return 0;
  auto* lfo = static_cast<Lfo*>(module);
  const int id = message->parameter_id;
  const int value = truncate_to_int(position);
  switch (id) {
    case pm_sync_lfo_clock_source:
      lfo->clock_source = value;
      break;
    case pm_sync_lfo_tempo_coarse:
      // Message positions start at 0 while the tempo starts at 1: position 119 means 120.
      // LfoGetParameter subtracts the 1 again, whereas state text holds the tempo itself.
      lfo->tempo_coarse = std::clamp(value, 0, kMaximumTempo - 1) + 1;
      break;
    case pm_sync_lfo_tempo_fine:
      lfo->tempo_fine = std::clamp(value, 0, 9);
      break;
    case pm_sync_lfo_steps:
      lfo->steps = std::clamp(value, 0, kMaximumSteps);
      break;
    case pm_sync_lfo_wave_type:
      lfo->wave_type = value;
      break;
    case pm_sync_lfo_wave_polarity:
      lfo->wave_polarity = value;
      break;
    case pm_sync_lfo_pulse_width:
      lfo->pulse_width = std::clamp(value, 0, kMaximumPulseWidth);
      break;
    case pm_sync_lfo_do_reset_on_gate:
      lfo->do_reset_on_gate = value > 0 ? 1 : 0;
      break;
    case pm_sync_lfo_retrigger:
      // Repeated messages with value 1 cause one restart; a 0 is needed before the next.
      if (value == 1 && !lfo->reset_message_latch) {
        lfo->reset_message_latch = 1;
        lfo->retrigger_pending = 1;
      } else if (value == 0) {
        lfo->reset_message_latch = 0;
      }
      break;
    case pm_sync_lfo_alt_tempo:
      lfo->alt_tempo.SetPositionFloat(position);
      break;
    case pm_sync_lfo_phase:
      lfo->phase_setting.SetPositionFloat(position);
      break;
    case pm_sync_lfo_env_delay:
      lfo->env_delay.SetPositionFloat(position);
      break;
    case pm_sync_lfo_env_fade:
      lfo->env_fade.SetPositionFloat(position);
      break;
    case pm_sync_lfo_once:
      lfo->once.SetPosition(value > 0 ? 1 : 0);
      break;
    case pm_sync_lfo_rate_mod:
      lfo->rate_mod.SetPosition(value);
      break;
    case pm_sync_lfo_rate_mod_inv:
      lfo->rate_mod_inv.SetPosition(value);
      break;
    case pm_sync_lfo_amp_mod:
      lfo->amp_mod.SetPosition(value);
      break;
    case pm_sync_lfo_amp_mod_inv:
      lfo->amp_mod_inv.SetPosition(value);
      break;
    case pm_sync_lfo_on_off:
      lfo->on_off.SetPosition(value);
      break;
    default:
      break;
  }
  // The derived values follow after the setting has been stored, since Recompute reads them from
  // the module.
  Recompute(lfo, id);
  return 0;
}

int LfoGetParameter(t_module* module, int id, t_message* message) {
  auto* lfo = static_cast<Lfo*>(module);
  int value = 0;
  int unknown = 0;
  switch (id) {
    case pm_sync_lfo_clock_source:
      value = lfo->clock_source;
      break;
    case pm_sync_lfo_tempo_coarse:
      value = lfo->tempo_coarse - 1;
      break;
    case pm_sync_lfo_tempo_fine:
      value = lfo->tempo_fine;
      break;
    case pm_sync_lfo_steps:
      value = lfo->steps;
      break;
    case pm_sync_lfo_wave_type:
      value = lfo->wave_type;
      break;
    case pm_sync_lfo_wave_polarity:
      value = lfo->wave_polarity;
      break;
    case pm_sync_lfo_pulse_width:
      value = lfo->pulse_width;
      break;
    case pm_sync_lfo_do_reset_on_gate:
      value = lfo->do_reset_on_gate;
      break;
    case pm_sync_lfo_alt_tempo:
      value = lfo->alt_tempo.GetPosition();
      break;
    case pm_sync_lfo_phase:
      value = lfo->phase_setting.GetPosition();
      break;
    case pm_sync_lfo_env_delay:
      value = lfo->env_delay.GetPosition();
      break;
    case pm_sync_lfo_env_fade:
      value = lfo->env_fade.GetPosition();
      break;
    case pm_sync_lfo_once:
      value = lfo->once.GetPosition();
      break;
    case pm_sync_lfo_rate_mod:
      value = lfo->rate_mod.GetPosition();
      break;
    case pm_sync_lfo_rate_mod_inv:
      value = lfo->rate_mod_inv.GetPosition();
      break;
    case pm_sync_lfo_amp_mod:
      value = lfo->amp_mod.GetPosition();
      break;
    case pm_sync_lfo_amp_mod_inv:
      value = lfo->amp_mod_inv.GetPosition();
      break;
    case pm_sync_lfo_on_off:
      value = lfo->on_off.GetPosition();
      break;
    default:
      unknown = 1;
      break;
  }
  *message = message_make(message_int, id, module->id, value);
  // An unknown id is reported by 1, though the message has still been filled in, with value 0.
  return unknown;
}

int LfoControl(t_module* module, int code, const t_control_args*) {
  // Has an effect just for a module with a valid master, which is then copied afresh in the next
  // block.
  if (code == control_retrigger && MasterOf(static_cast<Lfo*>(module))) RetriggerClone(module);
  return 0;
}

void LfoSetSampleRate(t_module* module, int sample_rate) {
  auto* lfo = static_cast<Lfo*>(module);
  // A rate of zero or less is ignored, as later divisions by the rate need it positive.
  if (sample_rate <= 0) return;
  lfo->sample_rate = static_cast<float>(sample_rate);
  lfo->half_period = lfo->sample_rate * 30 / (lfo->tempo * 240);
}

void ResetEnvelope(Lfo* lfo) {
  lfo_delay_fade_reset(&lfo->envelope, lfo->env_delay.GetValue(), lfo->env_fade.GetValue(),
                       lfo->sample_rate);
}

void LfoReset(t_module* module) {
  auto* lfo = static_cast<Lfo*>(module);
  ResetEnvelope(lfo);
  lfo->samples_since_edge = 0;
  lfo->edge_count = 0;
  lfo->clock_level = 0;
  lfo->edge_state = 0;
  lfo->gate_latch = 0;
  lfo->clock_counter = 0;
  ramped_value_snap(&lfo->random_ramp);
  // Comes last and installs the renderer again. The running phase is not cleared above;
  // RecomputePhase moves it if the setting has changed.
  FullRecompute(lfo);
}

void WriteParameterLine(std::ostream& stream, const char* indent, const Parameter& parameter) {
  const int width = static_cast<int>(std::strlen(parameter.GetName())) + 4;
  module_write_state_line(stream, indent, parameter.GetName(), parameter.GetValueText(), width);
}

int LfoWriteState(t_module* module, std::ostream& stream, const char* indent) {
  auto* lfo = static_cast<Lfo*>(module);
  // alt_tempo is not written, because RecomputeTempo rebuilds it from the coarse and fine parts.
  const std::pair<const char*, int> plain[] = {
      {kClockSourceLine, lfo->clock_source}, {kTempoCoarseLine, lfo->tempo_coarse},
      {kTempoFineLine, lfo->tempo_fine},     {kStepsLine, lfo->steps},
      {kWaveTypeLine, lfo->wave_type},       {kWavePolarityLine, lfo->wave_polarity},
      {kPulseWidthLine, lfo->pulse_width}};
  for (const auto& [name, value] : plain)
    module_write_state_line(stream, indent, name, value, kPlainLineWidth);
  for (const Parameter* parameter : {static_cast<const Parameter*>(&lfo->phase_setting),
                                     static_cast<const Parameter*>(&lfo->env_delay),
                                     static_cast<const Parameter*>(&lfo->env_fade)})
    WriteParameterLine(stream, indent, *parameter);
  module_write_state_line(stream, indent, kDoResetLine, lfo->do_reset_on_gate ? 1 : 0,
                          kPlainLineWidth);
  for (const Parameter* parameter :
       {static_cast<const Parameter*>(&lfo->on_off), static_cast<const Parameter*>(&lfo->once),
        static_cast<const Parameter*>(&lfo->rate_mod),
        static_cast<const Parameter*>(&lfo->rate_mod_inv),
        static_cast<const Parameter*>(&lfo->amp_mod),
        static_cast<const Parameter*>(&lfo->amp_mod_inv)})
    WriteParameterLine(stream, indent, *parameter);
  return 0;
}

// A plain setting as atoi reads it; what lies outside the setting's range is brought into it.
int PlainValue(const std::string& text) {
  double value = 0;
  // Unreadable text counts as 0, which the callers clamp where a range applies: such a tempo
  // becomes 1.
  if (!parameter_parse_number(text, &value)) return 0;
  return truncate_to_int(value);
}

int LfoReadState(t_module* module, std::istream& stream) {
  auto* lfo = static_cast<Lfo*>(module);
  std::string name, value;
  // Lines may come in any order, and a setting whose line is absent keeps its present value.
  while (module_read_state_line(stream, &name, &value)) {
    if (name == kClockSourceLine) lfo->clock_source = PlainValue(value);
    if (name == kTempoCoarseLine)
      lfo->tempo_coarse = std::clamp(PlainValue(value), 1, kMaximumTempo);
    if (name == kTempoFineLine) lfo->tempo_fine = std::clamp(PlainValue(value), 0, 9);
    if (name == kStepsLine) lfo->steps = std::clamp(PlainValue(value), 0, kMaximumSteps);
    if (name == kWaveTypeLine) lfo->wave_type = PlainValue(value);
    if (name == kWavePolarityLine) lfo->wave_polarity = PlainValue(value);
    if (name == kPulseWidthLine)
      lfo->pulse_width = std::clamp(PlainValue(value), 0, kMaximumPulseWidth);
    // rate_mod, amp_mod, their switches and do_reset_on_gate keep their values over a preset.
    for (Parameter* parameter :
         {static_cast<Parameter*>(&lfo->phase_setting), static_cast<Parameter*>(&lfo->env_delay),
          static_cast<Parameter*>(&lfo->env_fade), static_cast<Parameter*>(&lfo->on_off),
          static_cast<Parameter*>(&lfo->once)}) {
      if (name == parameter->GetName()) parameter->SetFromText(value);
    }
  }
  // Done once after the last line, because the derived values depend on several settings together.
  // The notifications follow it, so a listener that reads back gets the final values.
  FullRecompute(lfo);
  for (int id : {pm_sync_lfo_on_off, pm_sync_lfo_clock_source, pm_sync_lfo_alt_tempo,
                 pm_sync_lfo_tempo_coarse, pm_sync_lfo_tempo_fine, pm_sync_lfo_steps,
                 pm_sync_lfo_wave_type, pm_sync_lfo_wave_polarity, pm_sync_lfo_pulse_width,
                 pm_sync_lfo_phase, pm_sync_lfo_env_delay, pm_sync_lfo_env_fade,
                 pm_sync_lfo_do_reset_on_gate, pm_sync_lfo_once, pm_sync_lfo_rate_mod,
                 pm_sync_lfo_rate_mod_inv, pm_sync_lfo_amp_mod, pm_sync_lfo_amp_mod_inv})
    module_notify(module, id);
  return 0;
}

}  // namespace

t_module* pm_sync_lfo_create(const char* header) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  // Four inputs, read by LfoProcess as clock, gate, amplitude and rate modulation, and one output.
  auto* lfo = analog_module_new<Lfo>(header, fields.sample_rate, 4, 1);
  if (!lfo) return nullptr;
  lfo->slots.receive_message = LfoReceiveMessage;
  lfo->slots.get_parameter = LfoGetParameter;
  lfo->slots.control = LfoControl;
  lfo->slots.set_sample_rate = LfoSetSampleRate;
  lfo->slots.reset = LfoReset;
  lfo->slots.write_state = LfoWriteState;
  lfo->slots.read_state = LfoReadState;
  lfo->clock_source = 0;
  lfo->tempo_coarse = 120;
  lfo->tempo_fine = 0;
  // Starts synced, so FullRecompute below turns the clock source set above from 0 into 1.
  lfo->steps = 14;
  lfo->wave_type = lfo_sine;
  lfo->wave_polarity = 0;
  lfo->pulse_width = 64;
  lfo->alt_tempo.Init(pm_sync_lfo_alt_tempo, 3, 1000, 120, "alt_tempo", display_bpm_as_hertz);
  lfo->env_delay.Init(pm_sync_lfo_env_delay, 0.2f, 5, 0.2f, "env_delay",
                      display_seconds_off_at_zero);
  lfo->env_fade.Init(pm_sync_lfo_env_fade, 0.2f, 5, 0.2f, "env_fade", display_seconds_off_at_zero);
  lfo->phase_setting.Init(pm_sync_lfo_phase, 0, 1, 0, "phase", display_position);
  lfo->on_off.Init(pm_sync_lfo_on_off, 0, 1, 1, "on_off", display_off_on);
  lfo->once.Init(pm_sync_lfo_once, 0, 1, 0, "once", display_position);
  lfo->rate_mod.Init(pm_sync_lfo_rate_mod, 0, 8, 0, "rate_mod", display_position);
  lfo->rate_mod_inv.Init(pm_sync_lfo_rate_mod_inv, 0, 1, 0, "rate_mod_inv", display_position);
  lfo->amp_mod.Init(pm_sync_lfo_amp_mod, 0, 2, 0, "amp_mod", display_position);
  lfo->amp_mod_inv.Init(pm_sync_lfo_amp_mod_inv, 0, 1, 0, "amp_mod_inv", display_position);
  // Matching the setting beforehand makes RecomputePhase return early during the FullRecompute
  // below.
  lfo->applied_phase = lfo->phase_setting.GetValue();
  lfo->phase_offset = lfo->applied_phase;
  lfo->phase = lfo->applied_phase;
  lfo->polarity = 1;
  lfo->rate_factor = 1;
  lfo->amplitude_factor = 1;
  ramped_value_init(&lfo->random_ramp, 0, 0);
  ResetEnvelope(lfo);
  // Needs the settings, parameters and envelope set up above. It also fills the process slot,
  // which is not assigned with the others.
  FullRecompute(lfo);
  // The modulation depths and their switches are not in this list; messages reach them by id.
  if (!analog_module_name_and_attach(lfo, kTypeName, fields.name,
                                     {&lfo->alt_tempo, &lfo->env_delay, &lfo->env_fade,
                                      &lfo->phase_setting, &lfo->on_off, &lfo->once})) {
    module_destroy_tree(lfo);
    return nullptr;
  }
  return lfo;
}
