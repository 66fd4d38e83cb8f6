#pragma once
// The MIDI state of one audio block. The port manager clears it at the start of a block and adds
// the block's messages; the synth reads the controller changes for its MIDI links, the keyboard
// and the vibrato read the note records and controllers of their channel.
//
// A channel state exists only while somebody listens to its slot (a reference count per slot).
// Slots 0..15 are MIDI channels 1..16; slot 16 is the omni state, which receives the messages of
// every channel while omni mode is on.

#include <cstdint>

constexpr int kMidiChannelSlots = 17;
constexpr int kMidiOmniSlot = 16;
// Controller entries: 0..127 the MIDI controllers, 128 channel pressure, 129 pitch bend (coarse).
constexpr int kMidiControllerEntries = 130;
constexpr int kMidiPressureEntry = 128;
constexpr int kMidiPitchBendEntry = 129;
// Note records one state keeps per block (the capacity of the MIDI input queue).
constexpr int kMidiNoteCapacity = 1024;

struct t_midi_event {
  int32_t offset;  // sample offset in the block
  uint8_t status;
  uint8_t data1;
  uint8_t data2;
};

// Velocity 0 means note off.
struct t_midi_note {
  int offset;
  int note;
  int velocity;
};

struct MidiChannelState {
  int slot_index;
  int active;  // a message reached the state in this block
  int note_count;
  t_midi_note notes[kMidiNoteCapacity];  // in time order
  int all_sound_off;
  int all_sound_off_offset;
  int all_notes_off;
  int all_notes_off_offset;
  int pitch_bend;  // 14 bits, 8192 at rest
  int modulation;
  int channel_pressure;
  int breath;
  int sustain;
  int controller_values[kMidiControllerEntries];
  int changed[kMidiControllerEntries];
  int changed_list[kMidiControllerEntries];  // entries in the order of their first change
  int changed_count;
};

struct MidiContext {
  int cursor_slot;      // where midi_context_next_controller_change goes on
  int cursor_position;
  int selected_channel;  // 0..15
  int omni;
  MidiChannelState* states[kMidiChannelSlots];
  int reference_counts[kMidiChannelSlots];
};

// A context with channel 1 and the omni state acquired; null when out of memory.
MidiContext* midi_context_create();
void midi_context_destroy(MidiContext* context);

// Creates the slot's state when missing and counts the listener; null (and nothing counted) for
// a slot outside 0..16 or when out of memory.
MidiChannelState* midi_context_acquire_channel(MidiContext* context, int slot);
// Counts a listener off and frees the state with the last one; nothing at a count of 0.
void midi_context_release_channel(MidiContext* context, int slot);
MidiChannelState* midi_context_get_channel(const MidiContext* context, int slot);
// Moves the selected channel (0..15; other values are ignored) with its reference.
void midi_context_select_channel(MidiContext* context, int slot);
int midi_context_get_selected_channel(const MidiContext* context);
void midi_context_set_omni(MidiContext* context, int flag);
int midi_context_get_omni(const MidiContext* context);

// Files the event in its channel's state (when in use) and, in omni mode, in the omni state.
void midi_context_add_event(MidiContext* context, const t_midi_event& event);
// Ends the block in every state: notes, marks and change lists are emptied; values carry over.
void midi_context_clear(MidiContext* context);
// Marks all notes off in every state and brings bend, modulation, pressure, breath and sustain
// to rest.
void midi_context_all_notes_off(MidiContext* context);
// The block's next controller change (slot, entry, current value); false once all were given,
// and the walk starts again with the next call.
bool midi_context_next_controller_change(MidiContext* context, int* slot, int* entry, int* value);

// One state's operations.
MidiChannelState* midi_channel_state_create(int slot_index);
void midi_channel_state_feed(MidiChannelState* state, const t_midi_event& event);
void midi_channel_state_end_block(MidiChannelState* state);
void midi_channel_state_reset(MidiChannelState* state);
