#pragma once
// Tap tempo: the tempo of a series of taps is the mean of its last three intervals (as tempi).
// A pause of more than two seconds, or a tap held down for more than a second, starts a new
// series at the next tap. The caller measures the times.

class TapTempo {
 public:
  static constexpr float kMaxTempo = 999.9f;

  // A tap goes down `seconds` after the previous one went down.
  void Press(double seconds);
  // The tap comes up after being held `seconds`.
  void Release(double seconds);
  bool IsDown() const { return down_; }
  // Taps in the current series, 1..4 (0 before the first).
  int GetCount() const { return count_; }
  // The series' tempo in 0..kMaxTempo; 0 before the second tap.
  float GetTempo() const;

 private:
  static constexpr int kIntervals = 3;
  float intervals_[kIntervals] = {};  // as tempi, 60 / seconds
  int count_ = 0;
  bool restart_ = true;
  bool down_ = false;
};
