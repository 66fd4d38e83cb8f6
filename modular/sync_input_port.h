#pragma once
// The host's transport as the synth sees it. A host form that can tell its tempo and whether its
// transport runs derives from CSyncInputPort, answers IsAvailable with true and fills the
// positions in Advance, once per block before the block runs. The synth hands the port to the
// modules that follow the host (control_sync_input). This base stands for a host that tells
// nothing: it is not available and counts beats at its own tempo.

#include <cmath>
#include <cstdint>

struct SyncPosition {
  uint8_t running;  // the host's transport plays
  float tempo;      // beats (quarter notes) per minute
  double position;  // in beats
};

class CSyncInputPort {
 public:
  virtual ~CSyncInputPort() = default;

  virtual bool IsAvailable() const { return false; }
  // Whether the port drives the transport (not only reports it).
  virtual bool IsSyncSource() const { return IsAvailable(); }
  // Moves on by one block: the next position becomes current, and the next one lies the block's
  // beats further at its tempo (single-precision beats per block, as hosts have always counted).
  virtual void Advance(int frame_count, float sample_rate) {
    current_ = next_;
    const float samples_per_beat = sample_rate / next_.tempo * 60.0f;
    const float beats = static_cast<float>(frame_count) / samples_per_beat;
    if (std::isfinite(beats)) next_.position += beats;
  }

  // The block being rendered.
  const SyncPosition& GetCurrentPosition() const { return current_; }
  const SyncPosition& GetNextPosition() const { return next_; }

 protected:
  SyncPosition current_{0, 120.0f, 0.0};
  SyncPosition next_{0, 120.0f, 0.0};
};
