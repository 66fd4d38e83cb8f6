/*
 * Turns per-block counts of MIDI clocks into a tempo. Arrive stores estimated arrival times in a
 * ring; once enough clocks have come since the last estimate, Run walks back from the newest time
 * and TempoOf converts the intervals and their span to beats per minute.
 */
#include "hosts/standalone/ports/midi_clock_tempo.h"

#include <algorithm>
#include <cmath>

bool MidiClockTempo::Arrive(int64_t time, int count, int frames, double sample_rate, float* tempo) {
  if (count <= 0 || frames <= 0) return false;
  // Only the newest clocks can be in a run; a flood of clocks costs no more than a beat.
  const int kept = std::min(count, kTimes);
  const double spacing = static_cast<double>(frames) / count;
  const double block_start = static_cast<double>(time) - frames;
  for (int i = count - kept; i < count; ++i) {
    // Two clocks in a 512-frame block ending at 1024 get the times 768 and 1024.
    times_[head_] = block_start + (i + 1) * spacing;
    head_ = (head_ + 1) % kTimes;
    stored_ = std::min(stored_ + 1, kTimes);
  }
  // Both terms are capped, so the sum stays within 12. The count is cleared only by a successful
  // estimate or an interrupt, so a run still too short is tried again at the next clock.
  since_estimate_ = std::min(since_estimate_, kEstimateClocks) + std::min(count, kEstimateClocks);
  if (since_estimate_ < kEstimateClocks) return false;

  double span = 0.0;
  const int intervals = Run(frames, &span);
  if (intervals < kEstimateClocks) return false;
  const float estimate = TempoOf(sample_rate, intervals, span);
  if (estimate <= 0.0f) return false;
  since_estimate_ = 0;
  *tempo = estimate;
  return true;
}

void MidiClockTempo::Interrupt() {
  stored_ = 0;
  since_estimate_ = 0;
}

float MidiClockTempo::TempoOf(double sample_rate, double intervals, double samples) {
  if (intervals <= 0.0 || samples <= 0.0) return 0.0f;
  // At 44100 Hz, 24 intervals over 22050 samples give 120.
  const double tempo = sample_rate * intervals * 60.0 / (samples * kClocksPerBeat);
  return std::isfinite(tempo) && tempo > 0.0 ? static_cast<float>(tempo) : 0.0f;
}

double MidiClockTempo::At(int back) const {
  // Adding twice the ring's size keeps the dividend positive, as % of a negative number would give
  // a negative index.
  return times_[(head_ - 1 - back + 2 * kTimes) % kTimes];
}

int MidiClockTempo::Run(double slack, double* span) const {
  int intervals = 0;
  *span = 0.0;
  for (int back = 1; back < stored_ && intervals < kMaxRun; ++back) {
    const double interval = At(back - 1) - At(back);
    if (intervals > 0) {
      const double mean = *span / intervals;
      // The slack is needed because a clock's true place within its block is unknown.
      if (interval - slack > kRunRatio * mean || interval + slack < mean / kRunRatio) break;
    }
    *span += interval;
    ++intervals;
  }
  return intervals;
}
