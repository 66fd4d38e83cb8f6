#pragma once
// The keyboard's record, shared by its files: pm_polyvkey.cpp (creator, slots, parameters and
// tuning), pm_polyvkey_render.cpp (the block) and pm_polyvkey_scala.cpp (the Scala command).

#include <atomic>

#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modules/analog/keyboard/arpeggiator.h"
#include "modules/analog/keyboard/note_hold_filter.h"
#include "modules/analog/keyboard/tuning.h"
#include "modules/analog/keyboard/tuning_parameter.h"
#include "modules/analog/keyboard/tuning_scala.h"
#include "modules/analog/keyboard/unison_rings.h"
#include "modules/analog/keyboard/voice_activity.h"
#include "modules/analog/keyboard/voice_allocator.h"

class KivSynthQueue;

constexpr int kKeyboardBlockLimit = 1024;   // the longest block the synth runs
constexpr int kKeyboardVoiceEvents = 1024;  // voice events per block; more are dropped
constexpr int kKeyboardAllocators = 9;      // three rules for 1, 2 and 4 unison copies

struct t_keyboard_voice {
  int note = -1;         // of the last note-on
  float gate = 0;        // target: 1 after a note-on, 0 after a note-off
  float pitch = 0;
  float velocity = 0;
  float last_gate = 0;   // the gate value written last
  int gap = 0;           // samples left with the gate held at 0
  bool constant = false; // the outputs hold these values for `filled` samples
  int filled = 0;
};

struct t_voice_event {
  int time;
  int note;
  int velocity;  // 0 for a note-off
  int voice;
};

// A scale read on the GUI thread waits here until the audio thread takes it: on the synth
// queue's message that announces it, or at the keyboard's next block when none could be sent.
// Only the side that moved the state out of kFree or kReady touches the scale.
struct t_scala_handoff {
  enum State { kFree, kFilling, kReady, kTaking };
  std::atomic<int> state{kFree};
  std::atomic<bool> announced{true};
  CTuningScala scale;
};

struct t_pm_polyvkey : t_module_with_rate {
  float bend_range = 0;  // octaves
  int channel_index = 0;
  bool follow_context = false;
  int capacity = 1;
  int active_count = 1;
  int voices_per_copy = 1;
  int sample_clock = 0;  // offset of this call within the host block
  int event_index = 0;   // next note event of the channel
  bool all_notes_off_taken = false;  // the host block's all-notes-off has reset the voices
  MidiContext* context = nullptr;
  t_voice_activity_table* voice_table = nullptr;
  t_keyboard_voice voices[kMaxVoices];
  bool has_events[kMaxVoices] = {};

  OptimalVoiceAllocator optimal[3];
  LowNoteVoiceAllocator low_note[3];
  HighNoteVoiceAllocator high_note[3];
  VoiceAllocator* allocator = nullptr;
  int allocator_index = 0;

  int held_velocity[128] = {};  // mono mode
  int press_order[128] = {};
  int press_counter = 0;
  int mono_note = -1;

  float last_tuning_offset = 0;
  float last_unison_delay = 0;
  int last_mono_poly = 1;
  int last_voice_mode = 2;
  int last_unison_mode = 0;
  bool last_arp_active = false;
  bool reset_request = false;

  float bend_current = 0;
  float bend_target = 0;
  float bend_step = 0;
  int bend_left = 0;
  int bend_length = 800;

  UnisonRings rings;
  // Outputs that no wire reads share the synth's scratch buffer; the keyboard writes those here
  // instead, since the unison copies read the primary voices back.
  float* private_outputs = nullptr;
  float* out_buffers[3 * kMaxVoices] = {};

  float pitch_table[kTuningNoteCount] = {};
  CTuningEqualTemperament equal_temperament;
  CTuningScala scala;
  NoteHoldFilter hold;
  Arpeggiator arpeggiator;
  t_voice_event events[kKeyboardVoiceEvents];
  int event_count = 0;

  KivSynthQueue* synth_queue = nullptr;
  t_scala_handoff scala_handoff;

  IntParameter tuning_int;
  IntParameter tuning_dec;
  IntParameter tuning_type;
  IntParameter tuning_note_ref;
  LinearFloatParameter tuning_fine;
  TuningParameter scala_scale;
  IntParameter octave_detune;
  IntParameter semitone_detune;
  LinearFloatParameter stretch;
  LinearFloatParameter error;
  LinearFloatParameter velocity_curve;
  IntParameter mono_poly;
  IntParameter voice_mode;
  IntParameter arp_active;
  IntParameter unison_mode;
  ExponentialFloatZeroParameter unison_detune;
  ExponentialFloatZeroParameter unison_delay;
  IntParameter hold_pedal;
  IntParameter load_scala;
  IntParameter digits[5];
  LinearFloatParameter bend_range_parameter;
  IntParameter polyphony;
};

// --- Shared between the keyboard's files ----------------------------------------------------

void keyboard_fill_pitch_table(t_pm_polyvkey* k);
// The Scala scale's degree 0 on tuning_note_ref, at that note's equal-tempered pitch.
void keyboard_anchor_scala(t_pm_polyvkey* k);
// The allocator for voice_mode and unisson_mode; reset when the choice changes.
void keyboard_select_allocator(t_pm_polyvkey* k);
// Brings the active count in line with the unison mode and the capacity.
void keyboard_fit_voice_count(t_pm_polyvkey* k);
int keyboard_copy_count(const t_pm_polyvkey* k);
void keyboard_update_unison_taps(t_pm_polyvkey* k);
// Takes a scale waiting in the handoff (audio thread); false when none waits.
bool keyboard_take_loaded_scale(t_pm_polyvkey* k);
void pm_polyvkey_process(t_module* module, int frame_count);
