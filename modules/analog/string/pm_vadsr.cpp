/*
 * Turns a gate and a velocity signal into an envelope level, one state-machine step per sample.
 * The process slot reads the switches once per block into a Run, and Run::Frame then picks the
 * stage for each sample. Starting a stage sets up either the linear or the exponential segment,
 * and Advance moves it along until its step count is used up. The state says what follows a
 * segment, so the same attack or release curve serves gated, free-running and looped playing. Gate
 * loss, retrigger and loop mode all act by starting a new segment from the present level, so the
 * output has no jumps unless a segment comes to zero steps.
 */
#include "modules/analog/string/pm_vadsr.h"

#include <algorithm>
#include <cstring>

#include "kiv/services/kiv_text_encoding.h"
#include "modular/module_header.h"
#include "modular/truncate.h"
#include "modules/analog/common/fast_exp2.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
// The exponential aim overshoots the target by this factor, so the curve arrives in time.
constexpr float kAimOvershoot = 1.0313935f;
// A retrigger without legato fades out over this time before its attack, 48 samples at 48 kHz.
constexpr float kKillSeconds = 0.001f;
// A retrigger above this level fades to 0 first (without legato).
constexpr float kKillLevel = 0.0001f;
constexpr float kGateThreshold = 0.1f;
constexpr float kLegatoDecay = 0.95f;

t_pm_vadsr* Record(t_module* module) { return static_cast<t_pm_vadsr*>(module); }

// Whole steps in a time. The product is formed in double before truncation, and a negative time
// counts as zero steps, which Start treats as an immediate jump.
int Steps(const t_pm_vadsr* m, float seconds) {
  return std::max(0, truncate_to_int(static_cast<double>(seconds) * m->sample_rate));
}

// The envelope of one block: the segment kind and the settings read once.
struct Run {
  t_pm_vadsr* m;
  bool exponential;
  bool legato;
  bool free_run;
  int loop;

  float Current() const { return exponential ? m->exponential.current : m->linear.current; }

  int Remaining() const { return exponential ? m->exponential.remaining : m->linear.remaining; }

  // Begins a segment from the present level, so a stage may be cut short at any point. The time is
  // the full stage time however small the distance is: a release from 0.1 lasts as long as one
  // from 1.
  void Start(float target, float seconds) {
    m->changed = true;
    const int steps = Steps(m, seconds);
    if (exponential) {
      VadsrExponentialSegment& s = m->exponential;
      s.target = target;
      if (steps > 0) {
        // Over the whole segment the distance to the aim shrinks to about e^(-2 pi / 1.8) =
        // 0.0305. With the aim overshot by 1.0314, the curve has then covered 1.0314 * 0.9695 =
        // 1.000 of the way. From 0 to 1 in 480 steps, k is 6.283 / 864 = 0.00727 and the aim is
        // 1.0314.
        s.k = kTwoPi / (1.8f * (seconds * m->sample_rate));
        s.k_minus_1 = s.k - 1.0f;
        s.aim = s.current + (target - s.current) * kAimOvershoot;
        s.remaining = steps;
      } else {
        // No steps: the level jumps now, and the next Advance reports the stage as done.
        s.current = target;
        s.remaining = 0;
      }
    } else {
      VadsrLinearSegment& s = m->linear;
      s.target = target;
      if (steps > 0) {
        s.increment = (target - s.current) / static_cast<float>(steps);
        s.remaining = steps;
      } else {
        s.current = target;
        s.remaining = 0;
      }
    }
  }

  // One step of the segment; true when none remained (the stage is done).
  bool Advance() {
    // The call that takes the last step still returns false; the call after it returns true and
    // leaves the level alone. A segment of N steps therefore holds its end level for one more
    // frame, in which the next stage is started.
    if (exponential) {
      VadsrExponentialSegment& s = m->exponential;
      if (s.remaining <= 0) return true;
      // The same as current + k * (aim - current), written with the stored k - 1.
      s.current = s.k * s.aim - s.k_minus_1 * s.current;
      // The curve is still heading for the aim, so it is put exactly on the target when the count
      // ends.
      if (--s.remaining == 0) s.current = s.target;
      return false;
    }
    VadsrLinearSegment& s = m->linear;
    if (s.remaining <= 0) return true;
    s.current += s.increment;
    --s.remaining;
    return false;
  }

  // Velocity 0.5 is neutral. With amp_mod 2 and attack_mod 2, velocity 1 gives a shift of 0.5, so
  // the peak doubles and the attack time halves; velocity 0 does the reverse. The peak can thus
  // exceed 1.
  void ScaleByVelocity(float velocity) {
    const float shift = velocity - 0.5f;
    m->peak = fast_exp2(m->amp_mod.GetValue() * shift);
    m->attack_time = m->attack.GetValue() / fast_exp2(m->attack_mod.GetValue() * shift);
  }

  void Attack(int next) {
    Start(m->peak, m->attack_time);
    m->state = next;
  }
  // The sustain setting is a share of the peak, so velocity scales the sustain level too.
  void Decay(int next) {
    Start(m->sustain.GetValue() * m->peak, m->decay.GetValue());
    m->state = next;
  }
  void SustainFade() {
    Start(0, m->sustain_time.GetValue());
    m->state = vadsr_sustain_fade;
  }
  void Release(int next) {
    Start(0, m->release.GetValue());
    m->state = next;
  }
  // Sets the level to exactly 0, which removes what rounding may have left in a linear release.
  // The changed flag keeps the query from answering idle for the block in which the sound ended.
  void Idle() {
    m->linear = VadsrLinearSegment{};
    m->exponential = VadsrExponentialSegment{};
    m->changed = true;
    m->state = vadsr_idle;
  }
  // The new velocity is taken here, before the kill fade, and the attack after the fade uses it.
  // With legato, or at a level already near 0, the attack rises from where the level is.
  void Retrigger(float velocity) {
    ScaleByVelocity(velocity);
    if (!legato && Current() > kKillLevel) {
      Start(0, kKillSeconds);
      m->state = vadsr_kill;
    } else {
      Attack(vadsr_attack);
    }
  }
  void GateOff() {
    // Loop mode 3 plays a second attack when the gate falls, and the release follows that.
    if (loop == 3) {
      Attack(vadsr_loop_attack);
    } else {
      Release(vadsr_release);
    }
  }

  // One frame of the state machine. A state that hands a running segment on to another state
  // lets that state take the frame.
  void Frame(float gate, float velocity) {
    // At most two passes: each state that continues moves to one that returns in the same frame.
    for (;;) {
      const int state = m->state;
      // The two comparisons differ just for a gate equal to the threshold, which counts as off up
      // to the decay and as on in later states.
      const bool on = state <= vadsr_decay ? gate > kGateThreshold : gate >= kGateThreshold;
      switch (state) {
        case vadsr_idle:
          if (on) {
            ScaleByVelocity(velocity);
            Attack(vadsr_attack);
          }
          return;
        case vadsr_attack:
          if (on) {
            if (Advance()) Decay(vadsr_decay);
            return;
          }
          if (!free_run) return GateOff();
          // In free run the attack carries on without the gate; the running segment is kept and
          // merely changes its owner. From here a new gate is a retrigger.
          m->state = vadsr_free_attack;
          continue;
        case vadsr_decay:
          if (on) {
            if (Advance()) EndDecay(velocity);
            return;
          }
          if (!free_run) return GateOff();
          m->state = vadsr_free_decay;
          continue;
        case vadsr_sustain_fade:
          if (on) {
            // The result is ignored: once the fade has ended, the level stays there until the gate
            // falls.
            Advance();
            return;
          }
          return GateOff();
        case vadsr_release:
          if (on) return Retrigger(velocity);
          if (Advance()) {
            // Free run with loop 2 or 3 starts over here with no gate at all, keeping the last
            // peak and attack time.
            if (free_run && loop == 2) {
              Attack(vadsr_free_attack);
            } else if (free_run && loop == 3) {
              Attack(vadsr_loop_attack);
            } else {
              Idle();
            }
          }
          return;
        case vadsr_kill:
          // The gate is not looked at during the fade. If it has fallen meanwhile, the attack
          // state deals with that in the next frame.
          if (Advance()) Attack(vadsr_attack);
          return;
        case vadsr_free_attack:
          if (on) return Retrigger(velocity);
          if (Advance()) Decay(vadsr_free_decay);
          return;
        case vadsr_free_decay:
          if (on) return Retrigger(velocity);
          if (Advance()) {
            if (loop == 1 && free_run) {
              ScaleByVelocity(velocity);
              Attack(vadsr_free_attack);
            } else {
              Release(vadsr_release);
            }
          }
          return;
        case vadsr_held_release:
          // The release is already running, so a falling gate only changes the state and does not
          // restart the segment.
          if (!on) {
            m->state = vadsr_release;
            continue;
          }
          // Without loop 2 the finished release rests at 0 until the gate falls, and then goes to
          // idle through the release state.
          if (Advance() && loop == 2) {
            ScaleByVelocity(velocity);
            Attack(vadsr_attack);
          }
          return;
        default:  // loop attack
          if (on) return Retrigger(velocity);
          if (Advance()) Release(vadsr_release);
          return;
      }
    }
  }

  // Chooses what follows a decay under a held gate: loop 1 goes back to the attack, loop 2
  // releases and then attacks again, and free run without a loop plays its release at once. The
  // other cases sustain.
  void EndDecay(float velocity) {
    switch (loop) {
      case 1:
        ScaleByVelocity(velocity);
        return Attack(vadsr_attack);
      case 2:
        return Release(vadsr_held_release);
      case 3:
        return SustainFade();
      default:
        if (free_run) return Release(vadsr_held_release);
        return SustainFade();
    }
  }
};

void ClearSegments(t_pm_vadsr* m) {
  m->linear = VadsrLinearSegment{};
  m->exponential = VadsrExponentialSegment{};
}

void pm_vadsr_process(t_module* module, int frame_count) {
  t_pm_vadsr* m = Record(module);
  const float* gate = m->io_table[vadsr_gate - 1].samples;
  const float* velocity = m->io_table[vadsr_velocity - 1].samples;
  float* out = m->io_table[m->input_count].samples;
  if (m->on_off.GetPosition() == 0) {
    if (m->gate_pass_through) {
      std::memcpy(out, gate, sizeof(float) * static_cast<size_t>(frame_count));
      m->zeroed_frames = 0;
      m->silent = std::all_of(out, out + frame_count, [](float x) { return x == 0; });
    } else {
      // An output already zeroed is not filled again in later blocks, which relies on nothing else
      // writing to that buffer. A longer block is filled anew.
      if (m->zeroed_frames < frame_count) {
        std::fill(out, out + frame_count, 0.0f);
        m->zeroed_frames = frame_count;
      }
      m->silent = true;
    }
    ClearSegments(m);
    // With the gate passed through, the state may be idle while the output is not zero; this flag
    // keeps the query from answering idle then.
    m->changed = true;
    return;
  }
  m->silent = false;
  m->changed = false;
  Run run{m, m->lin_exp.GetValue() != 0, m->legato.GetValue() != 0, m->free_run.GetValue() != 0,
          static_cast<int>(m->loop.GetValue())};
  // With free run switched off in mid-note, the ungated states go back to their gated twins. A
  // held gate then continues the segment instead of retriggering, and a missing gate leads to the
  // release.
  if (!run.free_run && run.loop == 0) {
    if (m->state == vadsr_free_attack) m->state = vadsr_attack;
    if (m->state == vadsr_free_decay) m->state = vadsr_decay;
  }
  for (int n = 0; n < frame_count; ++n) {
    float g = gate[n];
    if (run.legato) {
      // A short gap in the gate is bridged for about 44 frames.
      g = std::min(g + m->legato_memory, 1.0f);
      // The cut to 0 keeps weak gates from adding up: a constant 0.05 would otherwise build
      // towards 0.05 / (1 - 0.95) = 1 and count as on. After a full gate, the held value is
      // 0.95^44 = 0.105 in the last bridged frame.
      m->legato_memory = kLegatoDecay * g < kGateThreshold ? 0.0f : kLegatoDecay * g;
    }
    run.Frame(g, velocity[n]);
    out[n] = run.Current();
  }
  m->zeroed_frames = 0;
}

// Idle needs a whole block without a started segment, or a switched-off module with a zero output.
int pm_vadsr_query(t_module* module, int code) {
  const t_pm_vadsr* m = Record(module);
  if (code != control_idle) return 0;
  return m->silent || (m->state == vadsr_idle && !m->changed) ? 1 : 0;
}

// The release state with no steps left goes to idle in the next frame without a gate, or straight
// into the cycle when free run is on with loop 2 or 3.
void pm_vadsr_reset(t_module* module) {
  t_pm_vadsr* m = Record(module);
  ClearSegments(m);
  m->legato_memory = 0;
  m->state = vadsr_release;
  m->peak = 1.0f;
  m->changed = true;
}

}  // namespace

t_module* pm_vadsr_create(const char* header) {
  float rate = 0;
  int block_size = 0;
  float attack = 0;
  float decay = 0;
  float sustain = 0;
  float release = 0;
  int pass_through = 0;
  char name[64];
  if (module_read_header(header, &rate, &block_size, &attack, &decay, &sustain, &release,
                         &pass_through, name) != 8) {
    return nullptr;
  }
  auto* m = module_new_record<t_pm_vadsr>(header);
  if (!m) return nullptr;
  // A failure here is only remembered, so that every later failure shares the one clean-up at the
  // end.
  const bool made = module_init(m, vadsr_input_count, vadsr_output_count);
  m->slots.process = pm_vadsr_process;
  m->slots.query = pm_vadsr_query;
  m->slots.reset = pm_vadsr_reset;
  m->slots.set_sample_rate = module_set_sample_rate;
  m->type_name = kiv_strdup("pm_vadsr");
  m->instance_name = kiv_strdup(name);
  m->sample_rate = rate;
  m->gate_pass_through = pass_through > 0;
  m->attack.Init(1, 0.005f, 15, attack, "attack", display_seconds);
  m->decay.Init(2, 0.005f, 15, decay, "decay", display_seconds);
  m->sustain.Init(3, 0, 1, sustain, "sustain", display_plain);
  m->release.Init(4, 0.005f, 15, release, "release", display_seconds);
  m->sustain_time.Init(6, 0.1f, 1000, 1000, "sustain_time", display_seconds);
  m->amp_mod.Init(7, 0, 8, 0, "amp_mod", display_position);
  m->attack_mod.Init(8, 0, 8, 0, "attack_mod", display_position);
  m->lin_exp.Init(5, 0, 1, 1, "lin_exp", display_position);
  m->legato.Init(15, 0, 1, 0, "legato", display_position);
  m->free_run.Init(16, 0, 1, 0, "free_run", display_position);
  m->loop.Init(17, 0, 3, 0, "loop", display_position);
  m->on_off.Init(65535, 0, 1, 1, "on_off", display_off_on);
  // A free-running loop can reach its attack before any gate has scaled the time by velocity, so
  // it needs a value from the start.
  m->attack_time = m->attack.GetValue();
  Parameter* const parameters[] = {&m->attack,   &m->decay,      &m->sustain,  &m->release,
                                   &m->sustain_time, &m->amp_mod, &m->attack_mod, &m->lin_exp,
                                   &m->legato,   &m->free_run,   &m->loop,     &m->on_off};
  bool attached = made;
  for (Parameter* parameter : parameters) {
    // After the first failure the remaining parameters are not attached.
    attached = attached && module_attach_parameter(m, parameter, 0);
  }
  if (!attached || !m->type_name || !m->instance_name) {
    module_destroy_tree(m);
    return nullptr;
  }
  return m;
}
