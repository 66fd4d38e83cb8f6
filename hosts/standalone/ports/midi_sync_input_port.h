#pragma once
// The standalone program's transport: MIDI real-time messages of the input devices turn into
// this port's song position (in MIDI clocks, 24 per beat), running flag and clock count, on the
// audio thread, in the block's MIDI dispatch (OnNotify); once per block, before the next
// dispatch, Advance takes the clocks that arrived into the tempo (midi_clock_tempo.h) and sets
// the position: while the transport runs, where the clocks put it; while it stands, moving
// freely on at the last tempo.

#include <cstdint>

#include "hosts/standalone/ports/midi_clock_tempo.h"
#include "modular/sync_input_port.h"
#include "vek/audio_port_manager/port_notify.h"

class CMidiSyncInputPort : public CSyncInputPort {
 public:
  static constexpr int kClocksPerBeat = MidiClockTempo::kClocksPerBeat;
  // A song position pointer counts MIDI beats of six clocks.
  static constexpr int kClocksPerMidiBeat = 6;

  bool IsAvailable() const override { return true; }
  bool IsSyncSource() const override { return false; }
  void Advance(int frame_count, float sample_rate) override;

  // Audio thread: a transport notification of the MIDI input (song position, start, stop,
  // continue, clocks, reset) with its two values; false for any other type. Clocks marked held
  // (kMidiClocksHeld) move the song position but tell nothing of the tempo.
  bool OnNotify(int32_t type, intptr_t value, int32_t detail = 0);

  int GetSongPosition() const { return song_position_; }
  // Clocks received since the last Advance.
  int GetClocksCounted() const { return clocks_counted_; }
  bool IsRunning() const { return running_; }

 private:
  MidiClockTempo tempo_;
  // Samples advanced over, and the length of the last block.
  int64_t time_ = 0;
  int last_frames_ = 0;
  int clocks_counted_ = 0;
  int song_position_ = -1;
  bool running_ = false;
};
