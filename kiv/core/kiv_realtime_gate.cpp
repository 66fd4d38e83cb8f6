/*
 * Two atomic counters decide who may proceed: each side raises its own before it reads the
 * other's, and Leave lowers it again.
 */
#include "kiv/core/kiv_realtime_gate.h"

#include "kiv/core/kiv_atomic.h"
#include "kiv/platform/kiv_platform.h"

bool KivRealtimeGate::Enter(Side side) {
  if (side == kAudioSide) {
    kiv_atomic_fetch_inc(&audio_count_);
    return gui_count_.load() == 0;
  }
  kiv_atomic_fetch_inc(&gui_count_);
  while (audio_count_.load() != 0) kiv_sleep(100);
  return true;
}

void KivRealtimeGate::Leave(Side side) {
  kiv_atomic_fetch_dec(side == kAudioSide ? &audio_count_ : &gui_count_);
}
