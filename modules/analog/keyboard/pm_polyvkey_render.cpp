// The keyboard's block: note events to voices, voices to output signals.

#include <algorithm>
#include <cmath>

#include "modules/analog/keyboard/pm_polyvkey_record.h"

namespace {

constexpr int kRetriggerGap = 16;  // samples of gate 0 before a new note
constexpr int kStolenGap = 400;    // longer for a voice taken from a sounding note
constexpr int kBendCentre = 8192;

// Each output writes to its net's buffer, or to the keyboard's own buffer when no wire reads it
// (open outputs share the synth's scratch buffer, which the copies could not read back).
void BindOutputs(t_pm_polyvkey* k) {
  for (int i = 0; i < k->output_count; ++i) {
    const bool open = k->t_module::outputs[i]->state == slot_bin;
    k->out_buffers[i] = open ? k->private_outputs + static_cast<size_t>(i) * kKeyboardBlockLimit
                             : k->io_table[k->input_count + i].samples;
  }
}

float* Gate(t_pm_polyvkey* k, int voice) { return k->out_buffers[3 * voice]; }
float* Pitch(t_pm_polyvkey* k, int voice) { return k->out_buffers[3 * voice + 1]; }
float* Velocity(t_pm_polyvkey* k, int voice) { return k->out_buffers[3 * voice + 2]; }

void Activate(t_pm_polyvkey* k, int voice) {
  voice_activity_activate_voice(k->voice_table, voice);
}

void SilenceVoices(t_pm_polyvkey* k, int first, int last, int frames, bool gates_only) {
  for (int v = first; v < last; ++v) {
    std::fill(Gate(k, v), Gate(k, v) + frames, 0.0f);
    if (!gates_only) {
      std::fill(Pitch(k, v), Pitch(k, v) + frames, 0.0f);
      std::fill(Velocity(k, v), Velocity(k, v) + frames, 0.0f);
    }
    k->voices[v].constant = false;
  }
}

void ClearMonoTables(t_pm_polyvkey* k) {
  std::fill(std::begin(k->held_velocity), std::end(k->held_velocity), 0);
  std::fill(std::begin(k->press_order), std::end(k->press_order), 0);
}

// All notes off: every sounding voice ends, and everything that remembers notes forgets them.
void ResetVoices(t_pm_polyvkey* k) {
  for (int v = 0; v < k->capacity; ++v) {
    if (k->voices[v].gate == 0) continue;
    k->voices[v].gate = 0;
    k->has_events[v] = true;
  }
  for (int i = 0; i < 3; ++i) {
    k->optimal[i].ReleaseAll();
    k->low_note[i].ReleaseAll();
    k->high_note[i].ReleaseAll();
  }
  k->hold.Clear();
  k->arpeggiator.Reset();
  k->mono_note = -1;
  k->press_counter = 0;
  ClearMonoTables(k);
}

void AddVoiceEvent(t_pm_polyvkey* k, int time, int note, int velocity, int voice) {
  if (k->event_count >= kKeyboardVoiceEvents) return;
  k->events[k->event_count++] = t_voice_event{time, note, velocity, voice};
  if (voice >= 0) k->has_events[voice] = true;
}

// The all-notes-off reset stands at the host block's start: the block's notes that came before
// the controller are over already, and are skipped rather than left sounding after it.
void SkipNotesBeforeAllNotesOff(t_pm_polyvkey* k, const MidiChannelState* channel) {
  if (channel->all_notes_off != 1) return;
  while (k->event_index < channel->note_count &&
         channel->notes[k->event_index].offset < channel->all_notes_off_offset) {
    ++k->event_index;
  }
}

// Mono mode: the held note that the priority rule picks sounds on voice 0.
void TranslateMono(t_pm_polyvkey* k, const t_midi_note& event, int time) {
  const int note = event.note & 127;
  k->held_velocity[note] = event.velocity;
  k->press_order[note] = event.velocity > 0 ? ++k->press_counter : 0;
  const int rule = k->voice_mode.GetPosition();
  int chosen = -1;
  for (int n = 0; n < 128; ++n) {
    if (k->held_velocity[n] <= 0) continue;
    if (chosen < 0 || rule == 0 || (rule == 2 && k->press_order[n] > k->press_order[chosen])) {
      chosen = n;  // the highest, or the latest pressed
    }
    if (rule == 1) break;  // the lowest
  }
  if (rule == 2) k->press_counter = chosen >= 0 ? k->press_order[chosen] : 0;
  if (chosen >= 0 && chosen != k->mono_note) {
    AddVoiceEvent(k, time, chosen, k->held_velocity[chosen], 0);
    k->mono_note = chosen;
  } else if (chosen < 0) {
    AddVoiceEvent(k, time, k->mono_note, 0, 0);
    k->mono_note = -1;
  }
  k->has_events[0] = true;
}

void TranslatePoly(t_pm_polyvkey* k, const t_midi_note& event, int time) {
  const int voice = event.velocity > 0 ? k->allocator->NoteOn(event.note)
                                       : k->allocator->NoteOff(event.note);
  AddVoiceEvent(k, time, event.note, event.velocity, voice);
}

// The block's events in order; an event before the window counts as at its start.
void TranslateEvents(t_pm_polyvkey* k, const t_midi_note* events, int count, int time_base,
                     int frames) {
  k->event_count = 0;
  const bool mono = k->mono_poly.GetPosition() == 0;
  for (int i = 0; i < count; ++i) {
    const t_midi_note& event = events[i];
    if (event.offset >= time_base + frames) break;
    if (event.note < 0 || event.note > 127) continue;
    const int time = std::max(event.offset, time_base);
    if (mono) {
      TranslateMono(k, event, time);
    } else {
      TranslatePoly(k, event, time);
    }
  }
}

// Fine tuning, transposition and the reference frequency, in octaves.
float TuningOffset(t_pm_polyvkey* k) {
  const double hertz = k->tuning_int.GetValue() + 0.01 * k->tuning_dec.GetValue();
  return static_cast<float>(k->tuning_fine.GetValue() + k->semitone_detune.GetValue() / 12.0 +
                            k->octave_detune.GetValue() + std::log2(hertz / 440));
}

// A note's pitch before the tuning offset: equal temperament with stretch and random error
// around the reference note, or the Scala table as it stands.
float NotePitch(t_pm_polyvkey* k, int note) {
  const float* table = k->pitch_table;
  if (k->tuning_type.GetPosition() != 0) return table[note];
  const float reference = table[std::clamp(k->tuning_note_ref.GetPosition(), 0, 127)];
  const float random = static_cast<float>(module_rand(k)) / 32768.0f;
  return reference + k->stretch.GetValue() * (table[note] - reference) +
         k->error.GetValue() * random;
}

void ApplyVoiceEvent(t_pm_polyvkey* k, int v, const t_voice_event& event, float offset) {
  t_keyboard_voice& voice = k->voices[v];
  if (event.velocity <= 0) {
    voice.gate = 0;
    return;
  }
  if (voice.gate != 0 && k->mono_poly.GetPosition() == 1) {
    voice.gap = kStolenGap;
  } else {
    Activate(k, v);
    voice.gap = kRetriggerGap;
  }
  voice.pitch = offset + NotePitch(k, event.note & 127);
  voice.velocity = std::pow(event.velocity / 128.0f, k->velocity_curve.GetValue());
  voice.note = event.note;
  voice.gate = 1;
}

void RenderVoiceEvents(t_pm_polyvkey* k, int v, int time_base, int frames, float offset) {
  t_keyboard_voice& voice = k->voices[v];
  float* gate = Gate(k, v);
  float* pitch = Pitch(k, v);
  float* velocity = Velocity(k, v);
  int e = 0;
  for (int s = 0; s < frames; ++s) {
    for (; e < k->event_count && k->events[e].time <= time_base + s; ++e) {
      if (k->events[e].voice == v) ApplyVoiceEvent(k, v, k->events[e], offset);
    }
    float level = voice.gate;
    if (voice.gap > 0) {
      level = 0;
      --voice.gap;
    } else if (level > voice.last_gate) {
      Activate(k, v);
    }
    voice.last_gate = level;
    gate[s] = level;
    pitch[s] = voice.pitch;
    velocity[s] = voice.velocity;
  }
  voice.constant = false;
}

// A voice without events: its values hold, so a block already written is left alone.
void RenderConstantVoice(t_pm_polyvkey* k, int v, int frames) {
  t_keyboard_voice& voice = k->voices[v];
  if (voice.constant && voice.filled >= frames) return;
  int s = voice.constant ? voice.filled : 0;
  const bool gap_running = voice.gap > 0;
  voice.constant = !gap_running;
  voice.filled = gap_running ? 0 : frames;
  float* gate = Gate(k, v);
  std::fill(Pitch(k, v) + s, Pitch(k, v) + frames, voice.pitch);
  std::fill(Velocity(k, v) + s, Velocity(k, v) + frames, voice.velocity);
  const int gap_end = std::min(frames, s + voice.gap);
  if (gap_end > s) {
    std::fill(gate + s, gate + gap_end, 0.0f);
    voice.gap -= gap_end - s;
    voice.last_gate = 0;
    s = gap_end;
  }
  if (s >= frames) return;
  if (voice.gate != voice.last_gate && voice.gate > 0) Activate(k, v);
  std::fill(gate + s, gate + frames, voice.gate);
  voice.last_gate = voice.gate;
}

// Pitch bend glides to each new position over the ramp length, on every primary voice.
void ApplyPitchBend(t_pm_polyvkey* k, const MidiChannelState* channel, int frames) {
  const int bend = channel->pitch_bend;
  if (bend == kBendCentre && k->bend_current == 0 && k->bend_target == 0) return;
  const float target = static_cast<float>(bend - kBendCentre) / kBendCentre * k->bend_range;
  if (target != k->bend_target && k->bend_left == 0 &&
      std::fabs(k->bend_target - target) > 1e-6f) {
    k->bend_target = target;
    if (target != k->bend_current) {
      k->bend_left = k->bend_length;
      k->bend_step = (target - k->bend_current) / k->bend_length;
    }
  }
  float offsets[kKeyboardBlockLimit];
  for (int s = 0; s < frames; ++s) {
    offsets[s] = k->bend_current;
    if (k->bend_left > 0) {
      k->bend_current += k->bend_step;
      if (--k->bend_left == 0) k->bend_current = k->bend_target;
    }
  }
  for (int v = 0; v < k->voices_per_copy; ++v) {
    float* pitch = Pitch(k, v);
    for (int s = 0; s < frames; ++s) pitch[s] += offsets[s];
    k->voices[v].constant = false;
  }
}

// Copy k of primary voice v (voice k x n + v) replays it k unison delays later, detuned by
// +d, -d and +2d.
void WriteUnisonCopies(t_pm_polyvkey* k, int frames) {
  const int mode = k->unison_mode.GetPosition();
  if (mode != 1 && mode != 2) return;
  const int n = k->voices_per_copy;
  for (int v = 0; v < n; ++v) k->rings.Store(v, Gate(k, v), Pitch(k, v), Velocity(k, v), frames);
  const float d = k->unison_detune.GetValue();
  const float detunes[UnisonRings::kCopies] = {d, -d, 2 * d};
  const int copies = mode == 1 ? 1 : 3;
  for (int copy = 1; copy <= copies; ++copy) {
    for (int v = 0; v < n; ++v) {
      const int voice = copy * n + v;
      if (voice >= k->capacity) continue;
      k->rings.Read(copy, v, Gate(k, voice), Pitch(k, voice), Velocity(k, voice), frames,
                    detunes[copy - 1]);
      k->voices[voice].constant = false;
      if (voice_activity_is_active(k->voice_table, v) &&
          !voice_activity_is_active(k->voice_table, voice)) {
        Activate(k, voice);
      }
    }
  }
  k->rings.Advance(frames);
}

void RenderVoices(t_pm_polyvkey* k, const MidiChannelState* channel, int time_base, int frames) {
  const float offset = TuningOffset(k);
  if (offset != k->last_tuning_offset) {
    const float shift = offset - k->last_tuning_offset;
    for (t_keyboard_voice& voice : k->voices) {
      voice.pitch += shift;
      voice.constant = false;
    }
    k->last_tuning_offset = offset;
  }
  if (k->unison_delay.GetValue() != k->last_unison_delay) keyboard_update_unison_taps(k);
  for (int v = 0; v < k->voices_per_copy; ++v) {
    if (k->has_events[v]) {
      RenderVoiceEvents(k, v, time_base, frames, offset);
    } else {
      RenderConstantVoice(k, v, frames);
    }
  }
  ApplyPitchBend(k, channel, frames);
  WriteUnisonCopies(k, frames);
}

// Unison switched: the voices are regrouped into copies.
void ChangeUnisonMode(t_pm_polyvkey* k, int frames) {
  k->reset_request = true;
  SilenceVoices(k, 0, k->capacity, frames, true);
  keyboard_fit_voice_count(k);
  keyboard_select_allocator(k);
  k->last_unison_mode = k->unison_mode.GetPosition();
  k->voices_per_copy = std::max(1, k->active_count / keyboard_copy_count(k));
  if (k->last_unison_mode == 0) k->rings.Clear();
}

}  // namespace

void pm_polyvkey_process(t_module* module, int frame_count) {
  t_pm_polyvkey* k = static_cast<t_pm_polyvkey*>(module);
  const int frames = std::clamp(frame_count, 0, kKeyboardBlockLimit);
  BindOutputs(k);
  if (!k->scala_handoff.announced.load(std::memory_order_acquire)) keyboard_take_loaded_scale(k);
  MidiChannelState* channel =
      k->context ? midi_context_get_channel(k->context, k->channel_index) : nullptr;
  if (!channel) {
    // No channel to listen to (no context yet, or its state was released): silence, and the
    // notes that sounded are forgotten rather than left hanging when the channel returns.
    SilenceVoices(k, 0, k->capacity, frames, false);
    k->reset_request = true;
    k->sample_clock += frames;
    return;
  }
  if (k->voice_mode.GetPosition() != k->last_voice_mode) {
    keyboard_select_allocator(k);
    k->last_voice_mode = k->voice_mode.GetPosition();
  }
  const bool arp_on = k->arp_active.GetPosition() > 0;
  if (arp_on != k->last_arp_active) {
    k->last_arp_active = arp_on;
    k->reset_request = true;
    std::fill(std::begin(k->held_velocity), std::end(k->held_velocity), 0);
    k->arpeggiator.ClearNotes();
  }
  if (k->unison_mode.GetPosition() != k->last_unison_mode) ChangeUnisonMode(k, frames);
  // A reset comes before the block's events, so that what they start (and what the pedal holds
  // of them) survives it.
  std::fill(std::begin(k->has_events), std::end(k->has_events), false);
  // The channel's all-notes-off mark lasts the host block: it resets once, at the first call.
  const bool all_notes_off = channel->all_notes_off == 1 && !k->all_notes_off_taken;
  if (all_notes_off) k->all_notes_off_taken = true;
  if (all_notes_off || k->mono_poly.GetPosition() != k->last_mono_poly || k->reset_request) {
    ResetVoices(k);
  }
  SkipNotesBeforeAllNotesOff(k, channel);

  const bool pedal_down = channel->sustain && k->hold_pedal.GetPosition() > 0;
  k->hold.Process(channel->notes, channel->note_count, &k->event_index, k->sample_clock, frames,
                  pedal_down, false);
  const t_midi_note* events = k->hold.GetOutput();
  int event_count = k->hold.GetOutputCount();
  int time_base = k->sample_clock;
  if (arp_on) {
    int read = 0;
    k->arpeggiator.Process(events, event_count, &read, k->io_table[0].samples, k->sample_clock,
                           frames, pedal_down);
    events = k->arpeggiator.GetOutput();
    event_count = k->arpeggiator.GetOutputCount();
    time_base = 0;
  }
  TranslateEvents(k, events, event_count, time_base, frames);
  RenderVoices(k, channel, time_base, frames);

  k->sample_clock += frames;
  k->last_mono_poly = k->mono_poly.GetPosition();
  k->reset_request = false;
}
