#pragma once
// The instrument's keyboard, module type "pm_polyvkey". Once per block it reads the note events,
// pitch bend and sustain pedal of its MIDI channel, holds notes under the pedal, optionally runs
// the arpeggiator, gives each note a voice (one voice in mono mode, a note-priority allocator in
// poly mode) and writes three signals per voice: gate (0 or 1), pitch (octaves from MIDI note 60
// at 261.6255653 Hz) and velocity (0..1 after the curve). It owns the tuning (equal temperament
// or a Scala scale) and the unison copies of its voices.
//
// Header: "<sample rate> <block size> <pitch-bend range in octaves> <MIDI channel, 0 follows the
// context's channel> <voice capacity 1..32> <instance name>". The instrument graph passes its
// rate, 1024, its bend range in semitones / 12, 0, its voice count and "Keyboard".
//
// Input 1: the transport clock, for the arpeggiator. Outputs for voice v (0 <= v < capacity):
// pm_polyvkey_gate_output(v), pm_polyvkey_pitch_output(v), pm_polyvkey_velocity_output(v).
// Voices from the voices per copy on carry the unison copies. Control codes: 0 (the MIDI context,
// each host block) and 6 (the t_voice_activity_table the keyboard activates voices in).
//
// "Load Scala File" (parameter 15 set to 1 by a message) posts pm_polyvkey_load_scala to the
// notifier as a deferred call. The GUI side runs it with the posting module and the owning
// window's native handle: it asks for a file through the toolkit's open-file dialog, reads the
// scale, and hands it to the audio thread through the synth queue (pm_polyvkey_set_synth_queue).

#include <cstdint>

class KivSynthQueue;
struct t_module;

t_module* pm_polyvkey_create(const char* header);

inline int pm_polyvkey_gate_output(int voice) { return 3 * voice + 1; }
inline int pm_polyvkey_pitch_output(int voice) { return 3 * voice + 2; }
inline int pm_polyvkey_velocity_output(int voice) { return 3 * voice + 3; }

// The queue through which the Scala scale read on the GUI thread reaches the keyboard: the
// synth's own, whose messages it applies at the start of each block. Without one, the keyboard
// takes a new scale at the start of its next block.
void pm_polyvkey_set_synth_queue(t_module* module, KivSynthQueue* queue);

// The "Load Scala File" command, on the GUI thread: `module` is the keyboard, `window` the
// native handle of the window that owns the dialog (null for none).
void pm_polyvkey_load_scala(intptr_t module, void* window);

enum pm_polyvkey_parameter {
  pm_polyvkey_stretch = 2,
  pm_polyvkey_error = 3,
  pm_polyvkey_velocity_curve = 4,
  pm_polyvkey_mono_poly = 5,
  pm_polyvkey_voice_mode = 6,
  pm_polyvkey_unison_mode = 7,
  pm_polyvkey_unison_detune = 8,
  pm_polyvkey_unison_delay = 9,
  pm_polyvkey_tuning_int = 10,
  pm_polyvkey_tuning_dec = 11,
  pm_polyvkey_octave_detune = 12,
  pm_polyvkey_semitone_detune = 13,
  pm_polyvkey_hold_pedal = 14,
  pm_polyvkey_load_scala_button = 15,
  pm_polyvkey_tuning_note_ref = 16,
  pm_polyvkey_tuning_fine = 17,
  pm_polyvkey_tuning_type = 18,
  pm_polyvkey_scala_scale = 19,
  pm_polyvkey_digit_thousands = 20,  // 20..24: the reference frequency's digits
  pm_polyvkey_digit_tenths = 24,
  pm_polyvkey_bend_range = 25,
  pm_polyvkey_polyphony = 26,  // voices - 2
  pm_polyvkey_arp_active = 136,
};
