/*
 * Turns held notes into a timed pattern, one sample at a time. Process first passes the key events
 * through hold_, with the latch standing in for a pedal. Then for each sample it tests the clock,
 * applies the held events now due and, on a step, ends the old notes before starting new ones.
 * held_velocity_ is the set of notes the pattern draws on; NoteAt adds the octave copies and
 * NextNote walks the result from current_note_. Init must run before Process.
 */
#include "modules/analog/keyboard/arpeggiator.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "modular/modular.h"
#include "modules/analog/common/sync_step_values.h"

namespace {

// At arp_rate 5 and 44100 Hz, half_period_ is 44100 * 30 / (5 * 14400) = 18.375 samples, so a tick
// is 36.75 samples and 240 ticks make 8820, a fifth of a second.
constexpr int kOwnClockTicksPerStep = 240;
constexpr int kTicksPerSixteenth = 60;

}  // namespace

void Arpeggiator::Init(t_module* module, float sample_rate) {
  sample_rate_ = sample_rate;
  for (int i = 0; i < kStepCount; ++i) {
    steps[i].Init(120 + i, 0, 1, 1, ("arp_step_" + std::to_string(i)).c_str(), display_position);
  }
  length.Init(137, 0, 15, 15, "arp_length", display_position);
  octave_range.Init(138, 0, 4, 0, "arp_octave_range", display_position);
  octave_span.Init(139, 0, 2, 1, "arp_octave_span", display_position);
  note_order.Init(140, 0, 5, 0, "arp_note_order", display_position);
  sync.Init(141, 0, 24, 17, "arp_sync", display_position);
  latch.Init(143, 0, 1, 0, "arp_latch", display_position);
  rate.Init(142, 1, 50, 5, "arp_rate", display_position);

  std::fill(std::begin(held_velocity_), std::end(held_velocity_), 0);
  std::fill(std::begin(sounding_), std::end(sounding_), false);
  held_count_ = 0;
  latch_running_ = false;
  output_count_ = 0;
  current_note_ = current_velocity_ = 0;
  pending_ = false;
  direction_up_ = false;
  // StartStep wraps from the last index to 0 whatever the length is, so the first step played is
  // step 0.
  step_index_ = kStepCount - 1;
  clock_level_ = false;
  sample_counter_ = 0;
  tick_countdown_ = 0;
  half_period_ = sample_rate_ * 30 / (rate.GetValue() * 14400);
  hold_.Init(sample_rate);

  if (!module) return;
  for (IntParameter& step : steps) module_attach_parameter(module, &step, 0);
  for (Parameter* parameter : {static_cast<Parameter*>(&length), static_cast<Parameter*>(&octave_range),
                               static_cast<Parameter*>(&octave_span), static_cast<Parameter*>(&note_order),
                               static_cast<Parameter*>(&sync), static_cast<Parameter*>(&latch),
                               static_cast<Parameter*>(&rate)}) {
    module_attach_parameter(module, parameter, 0);
  }
}

void Arpeggiator::Reset() {
  hold_.Clear();
  std::fill(std::begin(held_velocity_), std::end(held_velocity_), 0);
  std::fill(std::begin(sounding_), std::end(sounding_), false);
  latch_running_ = false;
  held_count_ = 0;
  output_count_ = 0;
  current_note_ = current_velocity_ = 0;
  pending_ = false;
}

// Unlike Reset, this leaves latch_running_ and the current call's output list alone.
void Arpeggiator::ClearNotes() {
  hold_.Clear();
  std::fill(std::begin(held_velocity_), std::end(held_velocity_), 0);
  std::fill(std::begin(sounding_), std::end(sounding_), false);
  current_note_ = current_velocity_ = 0;
  pending_ = false;
  held_count_ = 0;
}

void Arpeggiator::Process(const t_midi_note* events, int event_count, int* read_index,
                          const float* clock, int block_start, int frames,
                          bool sustain_pedal_down) {
  half_period_ = sample_rate_ * 30 / (rate.GetValue() * 14400);
  // A key pressed with the pedal up replaces the latched notes.
  bool release_all = false;
  for (int i = std::max(0, *read_index); !sustain_pedal_down && i < event_count; ++i) {
    if (events[i].velocity > 0) release_all = true;
  }
  hold_.Process(events, event_count, read_index, block_start, frames, latch.GetPosition() > 0,
                release_all);
  output_count_ = 0;
  held_read_ = 0;
  for (int j = 0; j < frames; ++j) {
    const bool previous_level = clock_level_;
    // Tested before the events are applied, yet acted on after them: a note arriving on the very
    // sample of a due step is already part of that step.
    const bool due = ClockStepDue(clock, j);
    ApplyHeldEvents(block_start + j, j);
    // Stored after the held events, because a first note clears clock_level_. Without the input's
    // real level put back here, the middle of a high half would read as a rising edge on the next
    // sample.
    if (sync.GetPosition() > 0) clock_level_ = clock && clock[j] > 0.1f;
    if (due && !previous_level && output_count_ < kCapacity) {
      EndStep(j);
      StartStep(j);
    }
  }
}

// Advances the clock by one sample; true when a step falls on it.
bool Arpeggiator::ClockStepDue(const float* clock, int j) {
  const int setting = sync.GetPosition();
  if (setting == 0) {
    sample_counter_ += 1;
    if (sample_counter_ <= half_period_) return false;
    // Subtracting instead of zeroing keeps the fraction, so a half period of 18.375 samples holds
    // on average and the tempo does not drift.
    sample_counter_ -= half_period_;
    clock_level_ = !clock_level_;
    if (!clock_level_) return false;
    tick_countdown_ -= 1;
    if (tick_countdown_ >= 0) return false;
    // The step falls on the tick that takes the countdown to -1; adding 240 leaves 239, which
    // needs exactly 240 more ticks to get there again.
    tick_countdown_ += kOwnClockTicksPerStep;
    return true;
  }
  const bool high = clock && clock[j] > 0.1f;
  if (!high || clock_level_) return false;
  tick_countdown_ -= 1;
  if (tick_countdown_ >= 0) return false;
  tick_countdown_ += sync_step_value(setting) * kTicksPerSixteenth;
  return true;
}

void Arpeggiator::ApplyHeldEvents(int until, int j) {
  const t_midi_note* held = hold_.GetOutput();
  for (; held_read_ < hold_.GetOutputCount() && held[held_read_].offset <= until; ++held_read_) {
    const t_midi_note& event = held[held_read_];
    if (event.velocity <= 0) {
      NoteOff(event);
      continue;
    }
    NoteOn(event);
    // A chord that sounds takes in the new notes at once.
    if (IsChord() && pending_ && !latch_running_) {
      for (int note = 0; note < 128 && output_count_ < kCapacity; ++note) {
        const int velocity = NoteAt(note);
        if (velocity > 0 && !sounding_[note]) {
          Emit(j, note, velocity);
          sounding_[note] = true;
        }
      }
    }
  }
}

void Arpeggiator::NoteOn(const t_midi_note& event) {
  const int note = event.note & 127;
  if (held_velocity_[note] > 0) return;
  ++held_count_;
  held_velocity_[note] = event.velocity;
  if (held_count_ != 1) return;
  // The first note restarts the pattern at step 0 on the next tick, unless a latched pattern
  // runs on.
  if (!latch_running_) {
    step_index_ = kStepCount - 1;
    tick_countdown_ = 0;
    sample_counter_ = 0;
    clock_level_ = false;
  }
  // Places the walk just outside the range so that its first move lands on the right end. From 127
  // the forward search wraps to 0 and climbs to the lowest note; from 0 the backward one wraps to
  // 127. The rock orders find nothing below 0, turn upwards and also begin with the lowest.
  switch (note_order.GetPosition()) {
    case kForward: current_note_ = 127; break;
    case kBackward: current_note_ = 0; break;
    case kRockExclusive:
    case kRockInclusive:
      direction_up_ = false;
      current_note_ = 0;
      break;
    default: break;
  }
}

void Arpeggiator::NoteOff(const t_midi_note& event) {
  const int note = event.note & 127;
  if (held_velocity_[note] == 0) return;
  held_count_ = std::max(0, held_count_ - 1);
  held_velocity_[note] = 0;
  // With the latch on, hold_ passes note-offs only when latched notes are replaced or struck
  // again, so new notes follow at once. The flag makes NoteOn leave the step position and clock
  // running instead of restarting the pattern.
  if (held_count_ == 0 && latch.GetPosition() == 1) latch_running_ = true;
}

int Arpeggiator::NoteAt(int k) const {
  if (k < 0 || k > 127) return 0;
  if (held_velocity_[k] > 0) return held_velocity_[k];
  const int range = octave_range.GetPosition();
  const int span = octave_span.GetPosition();
  if (span == 1 || span == 2) {
    // A copy above means looking for the held note below. With note 60 held and a range of 2, k =
    // 84 tries 72, then 60, and returns the velocity of 60.
    for (int i = 1, n = k - 12; i <= range && n >= 0; ++i, n -= 12) {
      if (held_velocity_[n] > 0) return held_velocity_[n];
    }
  }
  if ((span == 0 || span == 2) && range >= 1) {
    for (int i = 1, n = k + 12; i <= range && n < 128; ++i, n += 12) {
      if (held_velocity_[n] > 0) return held_velocity_[n];
    }
  }
  return 0;
}

bool Arpeggiator::NextNote() {
  const int order = note_order.GetPosition();
  const int c = current_note_;
  int found = -1;
  // Walks from `from` to `to` inclusive. The range is empty when `from` already lies one step past
  // `to`, as in search(-1, 0, -1); callers never start further out than that, which the != test
  // relies on.
  auto search = [this, &found](int from, int to, int step) {
    for (int n = from; found < 0 && n != to + step; n += step) {
      if (n >= 0 && n < 128 && NoteAt(n) > 0) found = n;
    }
  };
  if (order == kForward || order == kChord) {
    // The 128th try comes back to c itself, so a lone held note repeats.
    for (int i = 1; i <= 128 && found < 0; ++i) {
      if (NoteAt((c + i) & 127) > 0) found = (c + i) & 127;
    }
  } else if (order == kBackward) {
    for (int i = 1; i <= 128 && found < 0; ++i) {
      if (NoteAt((c - i) & 127) > 0) found = (c - i) & 127;
    }
  } else if (order == kRockExclusive || order == kRockInclusive) {
    // The inclusive walk turns on the last note itself, so the top and bottom notes repeat.
    const int turn = order == kRockInclusive ? 0 : 1;
    if (direction_up_) {
      search(c + 1, 127, 1);
      if (found < 0) {
        direction_up_ = false;
        search(c - turn, 0, -1);
      }
    } else {
      search(c - 1, 0, -1);
      if (found < 0) {
        direction_up_ = true;
        search(c + turn, 127, 1);
      }
    }
    if (found < 0 && order == kRockExclusive && NoteAt(c) > 0) found = c;
  }
  // kNoNote matches no walk above, so it ends here and the step stays silent.
  if (found < 0) return false;
  current_note_ = found;
  current_velocity_ = NoteAt(found);
  pending_ = true;
  return true;
}

// Ends the sounding step. It is ended whatever its switch says now: a step switched off while
// it sounds must still release its notes.
void Arpeggiator::EndStep(int j) {
  if (pending_) {
    if (IsChord()) {
      for (int note = 0; note < 128; ++note) {
        if (!sounding_[note]) continue;
        Emit(j, note, 0);
        sounding_[note] = false;
      }
    } else {
      // NoteOn may have moved current_note_ since the step began, so the release goes by
      // last_note_.
      Emit(j, last_note_, 0);
    }
  }
  pending_ = false;
}

void Arpeggiator::StartStep(int j) {
  step_index_ = step_index_ < length.GetPosition() ? step_index_ + 1 : 0;
  // The switch is tested before NextNote, so a rest does not use up a note of the walk.
  if (steps[step_index_].GetPosition() == 0 || output_count_ >= kCapacity || !NextNote()) return;
  if (IsChord()) {
    for (int note = 0; note < 128; ++note) {
      const int velocity = NoteAt(note);
      if (velocity <= 0) continue;
      Emit(j, note, velocity);
      sounding_[note] = true;
    }
  } else {
    Emit(j, current_note_, current_velocity_);
    last_note_ = current_note_;
  }
}

void Arpeggiator::Emit(int offset, int note, int velocity) {
  if (output_count_ < kCapacity) output_[output_count_++] = t_midi_note{offset, note, velocity};
}
