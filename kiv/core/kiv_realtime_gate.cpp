#include "kiv/core/kiv_realtime_gate.h"

#include <thread>

#include "kiv/core/kiv_atomic.h"
#include "kiv/platform/kiv_platform.h"

namespace {
// The GUI side first only yields its time slice: a block in progress ends within a few
// milliseconds, and every block that starts meanwhile renders silence.
constexpr int kYields = 64;
}  // namespace

bool KivRealtimeGate::Enter(Side side) {
  if (side == kAudioSide) {
    kiv_atomic_fetch_inc(&audio_count_);
    return gui_count_.load() == 0;
  }
  kiv_atomic_fetch_inc(&gui_count_);
  for (int waits = 0; audio_count_.load() != 0; ++waits) {
    if (waits < kYields) {
      std::this_thread::yield();
    } else {
      kiv_sleep(1);
    }
  }
  return true;
}

void KivRealtimeGate::Leave(Side side) {
  kiv_atomic_fetch_dec(side == kAudioSide ? &audio_count_ : &gui_count_);
}
