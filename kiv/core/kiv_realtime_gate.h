#pragma once
// Lets the GUI thread hold the audio callback off without the audio thread ever waiting.
//
// The audio callback enters the audio side for each block and runs the engine only when the
// entry was granted; the GUI thread enters its side around changes to the document or the synth.
// Every Enter is paired with a Leave of the same side, also when the audio entry was refused.

#include <atomic>
#include <cstdint>

class KivRealtimeGate {
 public:
  enum Side { kAudioSide, kGuiSide };

  // Audio side: counts the block in and answers whether the GUI side is out (never waits).
  // GUI side: counts itself in, then sleeps 100 ms at a time until no audio block is inside;
  // answers true.
  bool Enter(Side side);
  void Leave(Side side);

  int32_t GetAudioCount() const { return audio_count_.load(); }
  int32_t GetGuiCount() const { return gui_count_.load(); }

 private:
  // Both sides write one counter and read the other: sequentially consistent, so that neither
  // can miss the other's increment.
  std::atomic<int32_t> audio_count_{0};
  std::atomic<int32_t> gui_count_{0};
};

// Holds the GUI side of a gate for a scope.
class KivRealtimeGateGuiScope {
 public:
  explicit KivRealtimeGateGuiScope(KivRealtimeGate* gate) : gate_(gate) {
    gate_->Enter(KivRealtimeGate::kGuiSide);
  }
  ~KivRealtimeGateGuiScope() { gate_->Leave(KivRealtimeGate::kGuiSide); }
  KivRealtimeGateGuiScope(const KivRealtimeGateGuiScope&) = delete;
  KivRealtimeGateGuiScope& operator=(const KivRealtimeGateGuiScope&) = delete;

 private:
  KivRealtimeGate* gate_;
};
