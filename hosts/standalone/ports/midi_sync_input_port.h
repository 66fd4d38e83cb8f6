#pragma once
// The standalone program's transport: MIDI real-time messages of the input devices turn into
// this port's song position (in MIDI clocks, 24 per beat), running flag and clock count, on the
// audio thread, in the block's MIDI dispatch (OnNotify); once per block, before the next
// dispatch, Advance derives the tempo from the clocks received over about a beat, and the
// position: while the transport runs, where the clocks put it; while it stands, moving freely
// on at the last tempo.

#include <cstdint>

#include "modular/sync_input_port.h"
#include "vek/audio_port_manager/port_notify.h"

class CMidiSyncInputPort : public CSyncInputPort {
 public:
  static constexpr int kClocksPerBeat = 24;
  // A song position pointer counts MIDI beats of six clocks.
  static constexpr int kClocksPerMidiBeat = 6;

  bool IsAvailable() const override { return true; }
  bool IsSyncSource() const override { return false; }
  void Advance(int frame_count, float sample_rate) override;

  // Audio thread: a transport notification of the MIDI input (song position, start, stop,
  // continue, clocks, reset); false for any other type.
  bool OnNotify(int32_t type, intptr_t value);

  // The tempo clocks over samples give at the rate; 0 when it gives none.
  static float EstimateTempo(float sample_rate, int clocks, int samples);

  int GetSongPosition() const { return song_position_; }
  int GetClocksCounted() const { return clocks_counted_; }
  int GetSamplesCounted() const { return samples_counted_; }
  bool IsRunning() const { return running_; }

 private:
  int samples_counted_ = 0;
  int clocks_counted_ = 0;
  int song_position_ = -1;
  bool running_ = false;
};
