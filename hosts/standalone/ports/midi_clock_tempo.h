#pragma once
// The tempo of a stream of MIDI timing clocks (24 a beat), from the times they arrive at.
//
// The tempo is measured over the newest run of clock intervals alike (none more than four times
// longer or shorter than the run's mean), at most a beat of them, and measured again every six
// clocks (a sixteenth). A pause, or the change from clocks far apart to clocks close together,
// ends a run: the clocks before it say nothing of the tempo after it. So when the clocks come back
// after a pause, or after a stretch of clocks far apart, the tempo is theirs six clocks after
// their return; until a run has six intervals the tempo stays what it was, and a pause alone
// never changes it.
//
// Clocks reach the audio thread a block at a time: those of one block are taken as spread evenly
// over it, and intervals are compared with a block's length of slack.

#include <cstdint>

class MidiClockTempo {
 public:
  static constexpr int kClocksPerBeat = 24;
  // The longest run measured: a beat's intervals.
  static constexpr int kMaxRun = kClocksPerBeat;
  // The shortest run that gives a tempo, and how many clocks pass between two estimates.
  static constexpr int kEstimateClocks = 6;
  // How many times longer or shorter than a run's mean an interval is to end the run.
  static constexpr double kRunRatio = 4.0;

  // `count` clocks that arrived during the block of `frames` samples ending at `time` (samples,
  // never going back). True, with the tempo in beats per minute, when they complete an estimate.
  bool Arrive(int64_t time, int count, int frames, double sample_rate, float* tempo);
  // The clocks' timing was lost (they were held while the engine did not run): the next clock
  // starts a run afresh.
  void Interrupt();

  // The tempo `intervals` clock intervals over `samples` give at the rate; 0 when they give none.
  static float TempoOf(double sample_rate, double intervals, double samples);

 private:
  static constexpr int kTimes = kMaxRun + 1;

  // The arrival time of the clock `back` clocks before the newest one.
  double At(int back) const;
  // The intervals of the newest run and the samples they span.
  int Run(double slack, double* span) const;

  double times_[kTimes] = {};
  int head_ = 0;    // where the next time goes
  int stored_ = 0;  // times kept, at most kTimes
  int since_estimate_ = 0;
};
