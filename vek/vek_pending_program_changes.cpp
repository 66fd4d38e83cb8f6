#include "vek/vek_pending_program_changes.h"

void VekPendingProgramChanges::Post(int channel, int program) {
  if (channel < 0 || channel >= kChannels) return;
  const uint64_t order = posted_.fetch_add(1) + 1;
  const uint64_t slot = (order << kOrderShift) | static_cast<uint64_t>(program & 0x7F);
  // Two threads posting to one channel at once: the later posting stays.
  uint64_t current = slots_[channel].load();
  while ((current >> kOrderShift) < order &&
         !slots_[channel].compare_exchange_weak(current, slot)) {
  }
}

bool VekPendingProgramChanges::IsEmpty() const {
  for (const auto& slot : slots_) {
    if (slot.load() != 0) return false;
  }
  return true;
}
