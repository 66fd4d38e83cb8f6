#pragma once
// The keyboard's unison memory: the gate, pitch and velocity signals of each primary voice,
// kept for up to 131,072 samples so that its copies can replay them 1, 2 and 3 unison delays
// later. Three rings of 65,536 samples per unit of voice capacity; primary voice v uses the
// 131,072 samples from v x 131,072 (unison halves the voices, so only the first half of the
// capacity ever writes).
//
// Clearing does not touch the rings (tens of megabytes, on the audio thread): a copy reads
// silence for whatever lies before the last clear, and nothing is read before it is written.

#include <memory>

class UnisonRings {
 public:
  static constexpr int kLength = 131072;  // samples per primary voice
  static constexpr int kCopies = 3;

  // Makes the rings for a voice capacity; false when out of memory.
  bool Allocate(int capacity);
  // From now on the copies replay only what is stored after this; the positions stay.
  void Clear() { stored_ = 0; }
  // Cleared, and the write position back to 0 (the taps need UpdateTaps).
  void Restart();
  // The read taps k x delay samples behind the write position (k = 1..3).
  void UpdateTaps(int delay_samples);

  // Stores a block of primary voice v at the write position.
  void Store(int voice, const float* gate, const float* pitch, const float* velocity,
             int frames);
  // Replays a block of voice v from tap `copy` (1..3), adding `detune` to the pitch.
  void Read(int copy, int voice, float* gate, float* pitch, float* velocity, int frames,
            float detune) const;
  // Moves the write position and the taps on by a block.
  void Advance(int frames);

  int GetWritePosition() const { return write_; }
  int GetTap(int copy) const { return taps_[copy - 1]; }

 private:
  bool HoldsVoice(int voice) const { return voice >= 0 && (voice + 1) <= primary_voices_; }
  static void StoreRing(float* ring, int position, const float* samples, int frames);
  static void ReadRing(const float* ring, int position, float* out, int frames, int silent);

  std::unique_ptr<float[]> rings_[kCopies];  // gate, pitch, velocity
  int primary_voices_ = 0;  // voices whose 131,072 samples the rings hold
  int write_ = 0;
  int delay_ = 0;   // samples between one tap and the next
  int stored_ = 0;  // samples stored since the last clear, up to kLength
  int taps_[kCopies] = {};
};
