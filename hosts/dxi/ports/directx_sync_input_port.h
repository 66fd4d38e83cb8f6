#pragma once
// The DirectX form's sync input: once bound to the filter, each block takes the host's tempo,
// song position and transport state from the soft synth. Unbound, or while the host has no
// tempo map, it counts beats at its own tempo as the base port does.

#include <atomic>
#include <cstdint>

#include "modular/sync_input_port.h"

// Where the port reads the host's transport (the filter's soft synth).
class DxiTransportSource {
 public:
  // The song position in samples, the tempo in beats per minute and whether the transport
  // plays; false when the host cannot tell.
  virtual bool GetTransportState(double* song_position, float* tempo, bool* playing) = 0;

 protected:
  ~DxiTransportSource() = default;
};

class CDirectXSyncInputPort : public CSyncInputPort {
 public:
  // Binds the port to the filter (null unbinds it).
  void SetFilter(DxiTransportSource* filter);
  bool IsAvailable() const override { return bound_.load(std::memory_order_acquire); }
  // While the host plays, the block starts at the host's song position, counted in beats: a
  // block that follows on from the last one carries its beats on at the tempo in force, and a
  // position the host moved to (start, loop, jump) is counted at the current tempo.
  void Advance(int frame_count, float sample_rate) override;

 private:
  std::atomic<DxiTransportSource*> filter_{nullptr};
  std::atomic<bool> bound_{false};
  // Where the host's song position should be at the next block if it plays on.
  double expected_song_position_ = -1.0;
};
