// The block's MIDI state: channel states with their note records and controller changes.

#include "modular/midi_context.h"

#include <cstdlib>
#include <cstring>

#include "modular/engine_memory.h"

namespace {

bool IsSlot(int slot) { return slot >= 0 && slot < kMidiChannelSlots; }

void MarkChanged(MidiChannelState* state, int entry) {
  // Each entry is listed once per block, so changed_list cannot outgrow its 130 places. If
  // controller 7 receives 10 and then 20, it is listed once and a reader sees the value 20.
  if (state->changed[entry]) return;
  state->changed[entry] = 1;
  state->changed_list[state->changed_count++] = entry;
}

// Inserts behind every record of the same or an earlier offset.
void InsertNote(MidiChannelState* state, const t_midi_note& note) {
  // The caller must have made room for one more record. With offsets 0, 5, 5, 9 and a new 5, the
  // search stops at position 3, one record moves up, and events of equal time keep their arrival
  // order.
  int position = state->note_count;
  while (position > 0 && state->notes[position - 1].offset > note.offset) --position;
  std::memmove(&state->notes[position + 1], &state->notes[position],
               static_cast<size_t>(state->note_count - position) * sizeof(t_midi_note));
  state->notes[position] = note;
  ++state->note_count;
}

// Makes room for a note off in a full store by dropping the latest note on: a lost note on is an
// unplayed note, a lost note off would be a stuck one. False when the store holds only note offs.
bool DropLatestNoteOn(MidiChannelState* state) {
  // Records are in time order, so searching from the end finds the latest note on first.
  for (int i = state->note_count - 1; i >= 0; --i) {
    if (state->notes[i].velocity == 0) continue;
    std::memmove(&state->notes[i], &state->notes[i + 1],
                 static_cast<size_t>(state->note_count - i - 1) * sizeof(t_midi_note));
    --state->note_count;
    return true;
  }
  return false;
}

void AddNote(MidiChannelState* state, int offset, int note, int velocity) {
  if (state->note_count >= kMidiNoteCapacity) {
    // In a full store a new note on is discarded, while a note off may take the place of a note
    // on.
    if (velocity != 0 || !DropLatestNoteOn(state)) return;
  }
  InsertNote(state, t_midi_note{offset, note, velocity});
}

}  // namespace

MidiChannelState* midi_channel_state_create(int slot_index) {
  auto* state = static_cast<MidiChannelState*>(engine_calloc(1, sizeof(MidiChannelState)));
  if (!state) return nullptr;
  state->slot_index = slot_index;
  // The record is zeroed by calloc; only the bend needs a nonzero value, its centre.
  state->pitch_bend = 8192;
  return state;
}

void midi_channel_state_feed(MidiChannelState* state, const t_midi_event& event) {
  // Set before the message kind is examined, so a kind that the switch ignores still marks the
  // state active.
  state->active = 1;
  // Masking to 7 bits keeps d1 in 0..127, which makes it a valid index into controller_values.
  const int d1 = event.data1 & 0x7F;
  const int d2 = event.data2 & 0x7F;
  switch (event.status & 0xF0) {
    case 0x80:
      // The release velocity is discarded and 0 stored, so this looks the same to readers as a
      // note on with velocity 0.
      AddNote(state, event.offset, d1, 0);
      break;
    case 0x90:
      AddNote(state, event.offset, d1, d2);
      break;
    case 0xB0:
      state->controller_values[d1] = d2;
      MarkChanged(state, d1);
      if (d1 == 1) state->modulation = d2;
      if (d1 == 2) state->breath = d2;
      // Sustain is kept as a switch: 63 gives 0, 64 gives 1.
      if (d1 == 64) state->sustain = d2 >= 64 ? 1 : 0;
      if (d1 == 120) {
        state->all_sound_off = 1;
        // A second such message in the same block overwrites the offset, so the last one fed
        // counts.
        state->all_sound_off_offset = event.offset;
      }
      if (d1 == 123) {
        state->all_notes_off = 1;
        state->all_notes_off_offset = event.offset;
      }
      break;
    case 0xD0:
      state->channel_pressure = d1;
      state->controller_values[kMidiPressureEntry] = d1;
      MarkChanged(state, kMidiPressureEntry);
      break;
    case 0xE0:
      // The second data byte is the high part: 64 and 0 give 8192, the centre, and 127 and 127
      // give 16383.
      state->pitch_bend = d2 * 128 + d1;
      // The controller entry takes only the high 7 bits, so it has the same 0..127 range as the
      // other controllers.
      state->controller_values[kMidiPitchBendEntry] = d2;
      MarkChanged(state, kMidiPitchBendEntry);
      break;
    default:
      break;
  }
}

void midi_channel_state_end_block(MidiChannelState* state) {
  state->note_count = 0;
  state->active = 0;
  state->all_sound_off = 0;
  state->all_sound_off_offset = 0;
  state->all_notes_off = 0;
  state->all_notes_off_offset = 0;
  // Only the listed marks are reset, which avoids touching all 130; this has to happen before
  // changed_count becomes 0.
  for (int i = 0; i < state->changed_count; ++i) state->changed[state->changed_list[i]] = 0;
  state->changed_count = 0;
}

void midi_channel_state_reset(MidiChannelState* state) {
  // The mark lasts until midi_channel_state_end_block removes it. Note records, controller_values
  // and the change list are left as they are.
  state->all_notes_off = 1;
  state->all_notes_off_offset = 0;
  state->pitch_bend = 8192;
  state->modulation = 0;
  state->channel_pressure = 0;
  state->breath = 0;
  state->sustain = 0;
}

MidiContext* midi_context_create() {
  auto* context = static_cast<MidiContext*>(engine_calloc(1, sizeof(MidiContext)));
  if (!context) return nullptr;
  // The reference on slot 0 belongs to selected_channel, which starts at 0 in the zeroed record;
  // midi_context_select_channel later gives it back.
  if (!midi_context_acquire_channel(context, 0) ||
      !midi_context_acquire_channel(context, kMidiOmniSlot)) {
    midi_context_destroy(context);
    return nullptr;
  }
  return context;
}

void midi_context_destroy(MidiContext* context) {
  if (!context) return;
  // States are freed whatever their reference counts, so pointers that listeners still hold become
  // invalid.
  for (MidiChannelState* state : context->states) std::free(state);
  std::free(context);
}

MidiChannelState* midi_context_acquire_channel(MidiContext* context, int slot) {
  if (!context || !IsSlot(slot)) return nullptr;
  if (!context->states[slot]) {
    context->states[slot] = midi_channel_state_create(slot);
    if (!context->states[slot]) return nullptr;
  }
  ++context->reference_counts[slot];
  return context->states[slot];
}

void midi_context_release_channel(MidiContext* context, int slot) {
  if (!context || !IsSlot(slot) || context->reference_counts[slot] <= 0) return;
  if (--context->reference_counts[slot] == 0) {
    std::free(context->states[slot]);
    // Null tells midi_context_add_event that nobody listens. A later acquire builds a fresh state,
    // with the bend centred and the controller values at 0.
    context->states[slot] = nullptr;
  }
}

MidiChannelState* midi_context_get_channel(const MidiContext* context, int slot) {
  return context && IsSlot(slot) ? context->states[slot] : nullptr;
}

void midi_context_select_channel(MidiContext* context, int slot) {
  // The omni slot cannot be selected; it is controlled by the omni flag and its own references.
  if (!context || slot < 0 || slot >= kMidiOmniSlot) return;
  midi_context_release_channel(context, context->selected_channel);
  context->selected_channel = slot;
  midi_context_acquire_channel(context, slot);
}

int midi_context_get_selected_channel(const MidiContext* context) {
  return context ? context->selected_channel : 0;
}

void midi_context_set_omni(MidiContext* context, int flag) {
  if (context) context->omni = flag;
}

int midi_context_get_omni(const MidiContext* context) { return context ? context->omni : 0; }

void midi_context_add_event(MidiContext* context, const t_midi_event& event) {
  if (!context) return;
  // The low four bits give 0..15, so an event never reaches the omni slot by its channel number.
  if (MidiChannelState* state = context->states[event.status & 0x0F]) {
    midi_channel_state_feed(state, event);
  }
  // With omni on, one event can be filed twice, and a controller change is then reported once for
  // its channel and once for slot 16.
  if (context->omni && context->states[kMidiOmniSlot]) {
    midi_channel_state_feed(context->states[kMidiOmniSlot], event);
  }
}

void midi_context_clear(MidiContext* context) {
  if (!context) return;
  for (MidiChannelState* state : context->states) {
    if (state) midi_channel_state_end_block(state);
  }
  // The lists are empty now, so a walk left half finished must start over; an old position would
  // skip the first changes of the next block.
  context->cursor_slot = 0;
  context->cursor_position = 0;
}

void midi_context_all_notes_off(MidiContext* context) {
  if (!context) return;
  for (MidiChannelState* state : context->states) {
    if (state) midi_channel_state_reset(state);
  }
}

bool midi_context_next_controller_change(MidiContext* context, int* slot, int* entry,
                                         int* value) {
  if (!context) return false;
  // A state may disappear between calls (a listener released it): the walk then goes on with
  // the next slot.
  while (context->cursor_slot < kMidiChannelSlots) {
    const MidiChannelState* state = context->states[context->cursor_slot];
    if (state && context->cursor_position < state->changed_count) {
      // The cursor moves on before returning, so each call gives the next change. Two changes in
      // slot 0 and one in slot 16 make three true results, then a false one.
      const int changed = state->changed_list[context->cursor_position++];
      *slot = context->cursor_slot;
      *entry = changed;
      *value = state->controller_values[changed];
      return true;
    }
    ++context->cursor_slot;
    context->cursor_position = 0;
  }
  context->cursor_slot = 0;
  context->cursor_position = 0;
  return false;
}
