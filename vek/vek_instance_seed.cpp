/*
 * An atomic counter times an odd step gives seeds distinct until it wraps.
 */
#include "vek/vek_instance_seed.h"

#include <atomic>

uint32_t vek_next_instance_seed() {
  static std::atomic<uint32_t> instances{0};
  constexpr uint32_t kFirstSeed = 1;
  constexpr uint32_t kSeedStep = 0x9E3779B9u;
  return kFirstSeed + instances.fetch_add(1) * kSeedStep;
}
