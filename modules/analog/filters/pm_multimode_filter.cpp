/*
 * Filters an audio input sample by sample while six modulation inputs shift the cutoff and the
 * resonance. FilterProcess sums those inputs into one cutoff offset and one resonance offset, and
 * Update turns them at intervals into coefficient targets, which the sections then approach one
 * step per sample. Filter memories, glides, the countdown and the histories live in the module
 * struct and carry over between blocks. A slave reads the histories its master wrote, so they
 * belong to the current block if the master was processed first. FilterReset prepares a start from
 * silence, pm_multimode_filter_resume one from the memories as they stand.
 */
#include "modules/analog/filters/pm_multimode_filter.h"

#include <cmath>
#include <cstring>

#include "modular/module_header.h"
#include "modular/truncate.h"
#include "modules/analog/common/analog_module.h"
#include "modules/analog/common/fast_exp2_bounded.h"
#include "modules/analog/filters/vowel_table.h"

namespace {

constexpr const char* kTypeName = "pm_multimode_filter";
// A modulation step larger than this between two samples counts as a jump.
constexpr float kJumpThreshold = 0.07692308f;

using Filter = t_pm_multimode_filter;

// What a block reads of the parameters once.
struct BlockSettings {
  // The sign of the inverted switch is already in these depths, so the sample loop just multiplies
  // and adds.
  float kbd_cutoff, lfo_cutoff, env_cutoff, kbd_q, lfo_q, env_q;
  int type;
  int resp;
  // True just when a master is set, which is why Update reads the master without a null test of
  // its own.
  bool slave;
};

float SignedDepth(const Parameter& depth, const Parameter& inverted) {
  return inverted.GetPosition() > 0 ? -depth.GetValue() : depth.GetValue();
}

BlockSettings ReadSettings(const Filter* f) {
  return {SignedDepth(f->kbd_cutoff, f->kbd_cutoff_inv),
          SignedDepth(f->lfo_cutoff, f->lfo_cutoff_inv),
          SignedDepth(f->env_cutoff, f->env_cutoff_inv),
          SignedDepth(f->kbd_q, f->kbd_q_inv),
          SignedDepth(f->lfo_q, f->lfo_q_inv),
          SignedDepth(f->env_q, f->env_q_inv),
          f->type.GetPosition(),
          f->resp.GetPosition(),
          f->slave_mode.GetPosition() > 0 && f->master != nullptr};
}

// The classic types need a single section even in the steeper form, because FilterClassic runs
// section 0 twice with separate memories.
int SectionsInUse(int type) { return type == filter_formant ? 3 : 1; }

// Radians per sample: 1000 Hz at a rate of 48000 gives 1000 / 48000 * 2 pi, about 0.131.
float BaseAngle(const Filter* f) { return f->cutoff_glide.current / f->sample_rate * kTwoPi; }

void AimFormantBands(Filter* f, float c, float qs, int resp) {
  const float q = resp == 0 ? 20.0f : 45.0f;
  float v = f->resonance_position_glide.current + 64 * qs;
  // Written as a negated test so that a NaN position also ends at 0 and cannot become a table
  // index.
  if (!(v > 0)) v = 0;
  // Keeps i at 126 or below, so the neighbour row i + 1 read for the blend is at most row 127.
  if (v > 126.9f) v = 126.9f;
  const int i = static_cast<int>(v);
  // A position of 40.25 gives i = 40 and t = 0.25: three quarters of row 40 and one quarter of row
  // 41.
  const float t = v - static_cast<float>(i);
  const vowel_row& row = vowel_table()[i];
  const vowel_row& next = vowel_table()[i + 1];
  // At cutoff position 127 the table's frequencies sound as they are, at 0 an octave lower.
  const float shift = fast_exp2_bounded(f->cutoff_position_glide.current / 127 - 1 + c);
  for (int band = 0; band < kVowelBandCount; ++band) {
    const float frequency = row.frequency[band] * (1 - t) + next.frequency[band] * t;
    const float gain = row.gain[band] * (1 - t) + next.gain[band] * t;
    const float angle = frequency / f->sample_rate * shift * kTwoPi;
    smoothed_biquad_set_targets(&f->sections[band], formant_band_targets(angle, q, gain));
  }
}

// A coefficient recomputation: glides advance, the cutoff path is recorded for a slave, the
// sections are aimed, and after a mute the coefficients snap and the input fades back in.
void Update(Filter* f, float c, float qs, const BlockSettings& settings) {
  // The glides move one step per recomputation, not per sample: 200 steps of 31 samples are 6200
  // samples, about 129 ms at 48 kHz.
  ramped_value_step(&f->cutoff_glide);
  ramped_value_step(&f->resonance_glide);
  ramped_value_step(&f->cutoff_position_glide);
  ramped_value_step(&f->resonance_position_glide);
  // Recomputations beyond the history size share the last slot instead of writing past the array.
  const int index = f->update_index < kFilterHistorySize ? f->update_index : kFilterHistorySize - 1;
  if (settings.slave) {
    // Entries are paired by recomputation number within the block, not by sample position.
    f->w = f->master->cutoff_history[index];
    c += f->master->modulation_history[index];
    if (settings.type != filter_formant) {
      const int position = f->cutoff.GetPosition();
      // The slave's own cutoff control becomes an octave offset around position 64: 96 gives +1
      // and 0 gives -2. Position 127 would reach just 1.96875 by the formula, so it is set to the
      // full 2. Formant mode skips this because AimFormantBands already uses the cutoff position.
      c += position == 127 ? 2.0f : static_cast<float>(position - 64) * 0.03125f;
    }
  } else {
    f->w = BaseAngle(f);
  }
  // Slaves record too, with the master's modulation and their own offset included in c, so a slave
  // can lead another filter.
  f->cutoff_history[index] = f->w;
  f->modulation_history[index] = c;
  if (f->update_index < kFilterHistorySize) ++f->update_index;

  if (settings.type == filter_formant) {
    AimFormantBands(f, c, qs, settings.resp);
    for (int band = 0; band < 3; ++band) f->band_gains[band] = f->sections[band].gain.current;
  } else {
    float q = f->resonance_glide.current;
    // Two sections in series: each low-pass or high-pass section takes the square root.
    if (settings.resp == 1 &&
        (settings.type == filter_low_pass || settings.type == filter_high_pass))
      q = std::sqrt(q);
    smoothed_biquad_set_targets(&f->sections[0],
                                filter_section_targets(settings.type, f->w, c, q, qs));
  }
  // A zero target means that the input was muted by a jump or by FilterReset. The coefficients may
  // then move at once, and the input is let back in after they have arrived.
  if (f->input_gain.target == 0) {
    for (int s = 0; s < SectionsInUse(settings.type); ++s) smoothed_biquad_snap(&f->sections[s]);
    ramped_value_set_target(&f->input_gain, 1);
  }
}

float FilterClassic(Filter* f, float x, int resp) {
  const smoothed_biquad& s = f->sections[0];
  const float y = smoothed_biquad_second_order(s, x, f->x1, f->x2, f->y1, f->y2);
  float output;
  if (resp == 0) {
    output = y * s.gain.current;
  } else {
    // The second section reads the first one's outputs as its input memory.
    const float z = smoothed_biquad_second_order(s, y * s.gain.current, f->y1, f->y2, f->z1, f->z2);
    f->z2 = f->z1;
    f->z1 = z;
    output = z * s.gain.current;
  }
  // The memories move on after both passes, since the second pass needs y1 and y2 from the
  // previous samples. Within each pair the older value is overwritten first, or it would be lost.
  f->x2 = f->x1;
  f->x1 = x;
  f->y2 = f->y1;
  f->y1 = y;
  return output;
}

// Three band-passes over the same input, the middle one subtracted.
float FilterFormant(Filter* f, float x) {
  const float b1 = smoothed_biquad_second_order(f->sections[0], x, f->x1, f->x2, f->y1, f->y2);
  const float b2 =
      smoothed_biquad_second_order(f->sections[1], x, f->x1, f->x2, f->band2_y1, f->band2_y2);
  const float b3 =
      smoothed_biquad_second_order(f->sections[2], x, f->x1, f->x2, f->band3_y1, f->band3_y2);
  // All three bands share x1 and x2, so the input memory must not move before the third band has
  // been computed.
  f->x2 = f->x1;
  f->x1 = x;
  f->y2 = f->y1;
  f->y1 = b1;
  f->band2_y2 = f->band2_y1;
  f->band2_y1 = b2;
  f->band3_y2 = f->band3_y1;
  f->band3_y1 = b3;
  return f->band_gains[0] * b1 - f->band_gains[1] * b2 + f->band_gains[2] * b3;
}

void FilterProcess(t_module* module, int frame_count) {
  auto* f = static_cast<Filter*>(module);
  const t_module_io* io = module->io_table;
  const float* input = io[0].samples;
  float* output = io[module->input_count].samples;
  if (f->on_off.GetPosition() == 0) {
    // The switched-off filter copies its input, with memmove because the two buffers may overlap.
    // Memories and countdown stay untouched.
    std::memmove(output, input, sizeof(float) * static_cast<size_t>(frame_count));
    return;
  }
  f->update_index = 0;
  const BlockSettings settings = ReadSettings(f);
  const int sections = SectionsInUse(settings.type);
  // The hold is twice the input ramp length set in FilterReset: at 48 kHz 240 samples against 120,
  // so the fade-out is over before the coefficients snap.
  const int32_t mute_hold = truncate_to_int(f->sample_rate * 0.005);
  for (int i = 0; i < frame_count; ++i) {
    --f->update_countdown;
    const float c = io[1].samples[i] * settings.kbd_cutoff +
                    io[2].samples[i] * settings.lfo_cutoff + io[3].samples[i] * settings.env_cutoff;
    const float qs = io[4].samples[i] * settings.kbd_q + io[5].samples[i] * settings.lfo_q +
                     io[6].samples[i] * settings.env_q;
    if (f->resuming) {
      f->resuming = 0;
      // With the previous values set to the present ones, the differences below are 0 and the jump
      // test cannot fire on this sample.
      f->previous_c = c;
      f->previous_qs = qs;
      Update(f, c, qs, settings);
      for (int s = 0; s < sections; ++s) smoothed_biquad_snap(&f->sections[s]);
      f->update_countdown = kFilterUpdatePeriod - 1;
    }
    const float dc = c - f->previous_c, dq = qs - f->previous_qs;
    if (dc < -kJumpThreshold || dc > kJumpThreshold || dq < -kJumpThreshold ||
        dq > kJumpThreshold) {
      // Raising the countdown also postpones a recomputation due on this sample. A further jump
      // during the hold starts it again, so the coefficients wait until the modulation has
      // settled.
      f->update_countdown = mute_hold;
      ramped_value_set_target(&f->input_gain, 0);
    }
    f->previous_c = c;
    f->previous_qs = qs;
    if (f->update_countdown < 0) {
      Update(f, c, qs, settings);
      // Counting from 30 down to -1 takes 31 decrements, hence the period minus one.
      f->update_countdown = kFilterUpdatePeriod - 1;
    }
    // The noise is added after the input gain, so it reaches the sections even while the input is
    // muted.
    const float x = input[i] * f->input_gain.current + module_noise(module);
    output[i] =
        settings.type == filter_formant ? FilterFormant(f, x) : FilterClassic(f, x, settings.resp);
    for (int s = 0; s < sections; ++s) smoothed_biquad_step(&f->sections[s]);
    ramped_value_step(&f->input_gain);
  }
  // Memories a block did not use start from silence when they are used again.
  if (settings.type == filter_formant || settings.resp == 0) f->z1 = f->z2 = 0;
  if (settings.type != filter_formant) f->band2_y1 = f->band2_y2 = f->band3_y1 = f->band3_y2 = 0;
  const int drive = f->drive.GetPosition();
  // Position 0 leaves the output as filtered; 1 to 6 are handed on as the saturator's selector.
  if (drive >= 1 && drive <= 6) {
    for (int i = 0; i < frame_count; ++i) output[i] = filter_saturate(drive, output[i]);
  }
}

void StartGlides(Filter* f) {
  ramped_value_init(&f->cutoff_glide, f->cutoff.GetValue(), kFilterGlideLength);
  ramped_value_init(&f->resonance_glide, f->resonance.GetValue(), kFilterGlideLength);
  ramped_value_init(&f->cutoff_position_glide, static_cast<float>(f->cutoff.GetPosition()),
                    kFilterGlideLength);
  ramped_value_init(&f->resonance_position_glide, static_cast<float>(f->resonance.GetPosition()),
                    kFilterGlideLength);
}

// Silence and a fresh start: the first sample recomputes, snaps and fades the input in.
void FilterReset(t_module* module) {
  auto* f = static_cast<Filter*>(module);
  StartGlides(f);
  ramped_value_init(&f->input_gain, 0, truncate_to_int(f->sample_rate * 0.0025));
  f->x1 = f->x2 = f->y1 = f->y2 = f->z1 = f->z2 = 0;
  f->band2_y1 = f->band2_y2 = f->band3_y1 = f->band3_y2 = 0;
  // The first sample decrements this to -1 and so runs Update, unless that sample counts as a
  // jump. previous_c and previous_qs are not cleared here.
  f->update_countdown = 0;
  f->w = BaseAngle(f);
}

}  // namespace

void pm_multimode_filter_resume(t_module* module) {
  // The flag stays set through blocks in which the filter is switched off, because FilterProcess
  // returns before testing it.
  static_cast<Filter*>(module)->resuming = 1;
}

namespace {

void FilterParameterChanged(t_module* module, int id, int reason) {
  auto* f = static_cast<Filter*>(module);
  if (id == pm_multimode_filter_cutoff) {
    // Hertz and position are retargeted together, since the classic types use the first and
    // formant mode the second. Parameters without a glide need nothing here: FilterProcess reads
    // them at the start of a block.
    ramped_value_set_target(&f->cutoff_glide, f->cutoff.GetValue());
    ramped_value_set_target(&f->cutoff_position_glide, static_cast<float>(f->cutoff.GetPosition()));
  } else if (id == pm_multimode_filter_resonance) {
    ramped_value_set_target(&f->resonance_glide, f->resonance.GetValue());
    ramped_value_set_target(&f->resonance_position_glide,
                            static_cast<float>(f->resonance.GetPosition()));
  }
}

int FilterControl(t_module* module, int code, const t_control_args* args) {
  if (code == control_external_value && args) {
    auto* master = static_cast<const t_module*>(args->object);
    auto* f = static_cast<Filter*>(module);
    // Only another filter can lead: its records are what a slave reads.
    const bool is_filter = master && master != module && master->type_name &&
                           std::strcmp(master->type_name, kTypeName) == 0;
    // A null or unsuitable object ends the link. The pointer is held without ownership and read
    // during processing, so it must stay valid until it is replaced.
    f->master = is_filter ? static_cast<const Filter*>(master) : nullptr;
  }
  return 0;
}

int FilterQuery(t_module*, int code) { return code == control_external_value ? 1 : 0; }

}  // namespace

t_module* pm_multimode_filter_create(const char* header) {
  analog_module_header fields;
  if (!analog_module_read_header(header, &fields)) return nullptr;
  // Seven inputs and one output: FilterProcess reads io entries 0 to 6 and finds the output at
  // index input_count.
  auto* f = analog_module_new<Filter>(header, fields.sample_rate, 7, 1);
  if (!f) return nullptr;
  f->slots.process = FilterProcess;
  f->slots.control = FilterControl;
  f->slots.query = FilterQuery;
  f->slots.reset = FilterReset;
  f->slots.parameter_changed = FilterParameterChanged;
  vowel_table();  // generated here, not on the audio thread
  for (smoothed_biquad& section : f->sections) smoothed_biquad_init(&section);

  f->on_off.Init(pm_multimode_filter_on_off, 0, 1, 1, "on_off", display_off_on);
  f->cutoff.Init(pm_multimode_filter_cutoff, 30, 22000, 1000, "cutoff", display_hertz);
  f->resonance.Init(pm_multimode_filter_resonance, 0.1f, 120, 1, "resonance",
                    display_position_percent);
  f->kbd_cutoff.Init(pm_multimode_filter_kbd_cutoff, 0, 4, 0, "kbd_cutoff", display_plain);
  f->kbd_cutoff_inv.Init(pm_multimode_filter_kbd_cutoff_inv, 0, 1, 0, "kbd_cutoff_inv",
                         display_position);
  f->lfo_cutoff.Init(pm_multimode_filter_lfo_cutoff, 0, 4, 0, "lfo_cutoff", display_plain);
  f->lfo_cutoff_inv.Init(pm_multimode_filter_lfo_cutoff_inv, 0, 1, 0, "lfo_cutoff_inv",
                         display_position);
  f->env_cutoff.Init(pm_multimode_filter_env_cutoff, 0, 16, 0, "env_cutoff", display_plain);
  f->env_cutoff_inv.Init(pm_multimode_filter_env_cutoff_inv, 0, 1, 0, "env_cutoff_inv",
                         display_position);
  f->kbd_q.Init(pm_multimode_filter_kbd_q, 0, 4, 0, "kbd_Q", display_plain);
  f->kbd_q_inv.Init(pm_multimode_filter_kbd_q_inv, 0, 1, 0, "kbd_Q_inv", display_position);
  f->lfo_q.Init(pm_multimode_filter_lfo_q, 0, 4, 0, "lfo_Q", display_plain);
  f->lfo_q_inv.Init(pm_multimode_filter_lfo_q_inv, 0, 1, 0, "lfo_Q_inv", display_position);
  f->env_q.Init(pm_multimode_filter_env_q, 0, 4, 0, "env_Q", display_plain);
  f->env_q_inv.Init(pm_multimode_filter_env_q_inv, 0, 1, 0, "env_Q_inv", display_position);
  f->type.Init(pm_multimode_filter_type, 0, 4, 0, "type", display_position);
  f->resp.Init(pm_multimode_filter_resp, 0, 1, 1, "resp", display_position);
  f->drive.Init(pm_multimode_filter_drive, 0, 6, 0, "drive", display_position);
  f->slave_mode.Init(pm_multimode_filter_slave_mode, 0, 1, 0, "slave_mode", display_position);
  if (!analog_module_name_and_attach(
          f, kTypeName, fields.name,
          {&f->on_off, &f->cutoff, &f->resonance, &f->kbd_cutoff, &f->kbd_cutoff_inv,
           &f->lfo_cutoff, &f->lfo_cutoff_inv, &f->env_cutoff, &f->env_cutoff_inv, &f->kbd_q,
           &f->kbd_q_inv, &f->lfo_q, &f->lfo_q_inv, &f->env_q, &f->env_q_inv, &f->type, &f->resp,
           &f->drive, &f->slave_mode})) {
    module_destroy_tree(f);
    return nullptr;
  }
  // Must follow the Init calls, because StartGlides copies the parameter values.
  FilterReset(f);
  // FilterReset leaves these fields alone, so a later reset keeps the master link and the last
  // modulation values.
  f->resuming = 0;
  f->previous_c = f->previous_qs = 0;
  f->master = nullptr;
  f->update_index = 0;
  return f;
}
