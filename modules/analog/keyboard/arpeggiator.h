#pragma once
// The keyboard's arpeggiator: turns the held notes into a rhythmic pattern of single notes or
// chords, one step per clock step. The clock is its own (arp_rate steps per second) or the
// transport's square wave on the keyboard's input (a step every sync_step_values[arp_sync]
// sixteenth notes, 60 transport ticks each). Steps switched off are rests. The held notes may be
// copied up to four octaves below, above or both, and are walked forward, backward, up and down
// (rock'n'roll, with or without repeating the turning notes) or sounded together (chord). With
// the latch on, released keys stay in the pattern until a new key is pressed.
//
// Events are (sample offset, note, velocity), velocity 0 for a note-off.

#include "modular/midi_context.h"
#include "modular/parameter_t.h"
#include "modules/analog/keyboard/note_hold_filter.h"

struct t_module;

class Arpeggiator {
 public:
  static constexpr int kCapacity = 1024;  // output events per call
  static constexpr int kStepCount = 16;

  enum NoteOrder { kForward = 0, kBackward, kRockExclusive, kRockInclusive, kChord, kNoNote };

  // Initialises the parameters and the pattern; with a module, attaches the parameters to it
  // (steps first, then length, octave range, octave span, note order, sync, latch, rate).
  void Init(t_module* module, float sample_rate);
  void SetSampleRate(float sample_rate) { sample_rate_ = sample_rate; }

  // One call of `frames` samples at offset `block_start` of the host block. `events` are the
  // keyboard's held notes (host-block offsets) from *read_index on; `clock` the transport input
  // (null reads as low). The output events carry offsets within this call.
  void Process(const t_midi_note* events, int event_count, int* read_index, const float* clock,
               int block_start, int frames, bool sustain_pedal_down);
  // Forgets the notes, the latch and the sounding step; the step position and clock stay.
  void Reset();
  // Takes every note out (the arpeggiator was switched in or out).
  void ClearNotes();
  void ClearLatchRunning() { latch_running_ = false; }

  const t_midi_note* GetOutput() const { return output_; }
  int GetOutputCount() const { return output_count_; }
  int GetStepIndex() const { return step_index_; }
  bool IsLatchRunning() const { return latch_running_; }

  IntParameter steps[kStepCount];  // arp_step_0..15, ids 120..135
  IntParameter length;             // arp_length 137: steps - 1
  IntParameter octave_range;       // arp_octave_range 138
  IntParameter octave_span;        // arp_octave_span 139: 0 below, 1 above, 2 both
  IntParameter note_order;         // arp_note_order 140: NoteOrder
  IntParameter sync;               // arp_sync 141: 0 own clock, else a sync_step_values index
  IntParameter latch;              // arp_latch 143
  ExponentialFloatParameter rate;  // arp_rate 142: steps per second of the own clock

 private:
  bool ClockStepDue(const float* clock, int j);
  void ApplyHeldEvents(int until, int j);
  void NoteOn(const t_midi_note& event);
  void NoteOff(const t_midi_note& event);
  // The velocity note k plays with in the pattern; 0 when it is not part of it.
  int NoteAt(int k) const;
  bool NextNote();
  void EndStep(int j);
  void StartStep(int j);
  void Emit(int offset, int note, int velocity);
  bool IsChord() const { return note_order.GetPosition() == kChord; }

  NoteHoldFilter hold_;
  int held_velocity_[128] = {};
  bool sounding_[128] = {};
  int held_count_ = 0;
  int current_note_ = 0;
  int current_velocity_ = 0;
  int last_note_ = 0;
  bool pending_ = false;   // a step sounds
  bool direction_up_ = false;
  bool latch_running_ = false;
  int step_index_ = kStepCount - 1;
  bool clock_level_ = false;
  float half_period_ = 0;     // of the own clock, in samples
  float sample_counter_ = 0;  // since the own clock's last toggle
  float tick_countdown_ = 0;  // clock ticks to the next step
  int held_read_ = 0;  // next event of hold_'s output in this call
  t_midi_note output_[kCapacity] = {};
  int output_count_ = 0;
  float sample_rate_ = 44100;
};
