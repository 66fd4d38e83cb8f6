#include "modules/analog/keyboard/unison_rings.h"

#include <algorithm>
#include <new>

namespace {

constexpr int kMask = UnisonRings::kLength - 1;
constexpr int kRingBlock = 1024;  // the longest block that the taps must stay clear of

}  // namespace

bool UnisonRings::Allocate(int capacity) {
  const size_t samples = static_cast<size_t>(std::max(capacity, 1)) * (kLength / 2);
  for (std::unique_ptr<float[]>& ring : rings_) {
    ring.reset(new (std::nothrow) float[samples]);
    if (!ring) return false;
  }
  primary_voices_ = static_cast<int>(samples / kLength);
  Restart();
  return true;
}

void UnisonRings::Restart() {
  Clear();
  write_ = 0;
}

void UnisonRings::UpdateTaps(int delay_samples) {
  // Three delays and a block must fit in a ring, or the last copy would read what is written.
  delay_ = std::clamp(delay_samples, 0, (kLength - kRingBlock) / kCopies);
  for (int k = 1; k <= kCopies; ++k) taps_[k - 1] = (write_ - k * delay_) & kMask;
}

// A block lies in the ring in at most two runs: up to the ring's end, then from its start.
void UnisonRings::StoreRing(float* ring, int position, const float* samples, int frames) {
  const int first = std::min(frames, kLength - position);
  std::copy(samples, samples + first, ring + position);
  std::copy(samples + first, samples + frames, ring);
}

// The first `silent` samples lie before the last clear: they read as silence.
void UnisonRings::ReadRing(const float* ring, int position, float* out, int frames, int silent) {
  const int quiet = std::clamp(silent, 0, frames);
  std::fill(out, out + quiet, 0.0f);
  const int start = (position + quiet) & kMask;
  const int count = frames - quiet;
  const int first = std::min(count, kLength - start);
  std::copy(ring + start, ring + start + first, out + quiet);
  std::copy(ring, ring + (count - first), out + quiet + first);
}

void UnisonRings::Store(int voice, const float* gate, const float* pitch, const float* velocity,
                        int frames) {
  if (!HoldsVoice(voice) || !rings_[0]) return;
  const size_t base = static_cast<size_t>(voice) * kLength;
  StoreRing(rings_[0].get() + base, write_, gate, frames);
  StoreRing(rings_[1].get() + base, write_, pitch, frames);
  StoreRing(rings_[2].get() + base, write_, velocity, frames);
}

void UnisonRings::Read(int copy, int voice, float* gate, float* pitch, float* velocity,
                       int frames, float detune) const {
  if (!HoldsVoice(voice) || copy < 1 || copy > kCopies || !rings_[0]) return;
  const size_t base = static_cast<size_t>(voice) * kLength;
  const int tap = taps_[copy - 1];
  const int silent = copy * delay_ - stored_;
  ReadRing(rings_[0].get() + base, tap, gate, frames, silent);
  ReadRing(rings_[1].get() + base, tap, pitch, frames, silent);
  ReadRing(rings_[2].get() + base, tap, velocity, frames, silent);
  // The detune applies where the copy replays something.
  for (int s = std::clamp(silent, 0, frames); s < frames; ++s) pitch[s] += detune;
}

void UnisonRings::Advance(int frames) {
  write_ = (write_ + frames) & kMask;
  stored_ = std::min(stored_ + frames, kLength);
  for (int& tap : taps_) tap = (tap + frames) & kMask;
}
