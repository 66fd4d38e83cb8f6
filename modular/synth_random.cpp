#include "modular/synth_random.h"

#include <atomic>
#include <chrono>

namespace {

// The synth whose graph this thread is building.
thread_local t_synth_random* g_building_synth = nullptr;

t_synth_random* UnattachedSource() {
  static t_synth_random source = [] {
    t_synth_random random{};
    synth_random_seed(&random, 1);
    return random;
  }();
  return &source;
}

}  // namespace

void synth_random_seed(t_synth_random* random, uint32_t seed) {
  random->seed = seed;
  random->generator.Seed(seed);
  denormal_noise_fill(&random->noise, &random->generator);
}

uint32_t synth_random_module_seed(uint32_t seed, int index) {
  // A 32-bit finaliser: neighbouring indexes give unrelated seeds.
  uint32_t x = seed ^ (0x9E3779B9u * (static_cast<uint32_t>(index) + 1u));
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

uint32_t synth_random_clock_seed() {
  // Two synths made in the same clock tick still differ by the call counter.
  static std::atomic<uint32_t> calls{0};
  const auto ticks = static_cast<uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const uint32_t mixed = static_cast<uint32_t>(ticks ^ (ticks >> 32));
  return mixed + 0x9E3779B9u * calls.fetch_add(1, std::memory_order_relaxed);
}

t_synth_random* synth_random_for_new_modules() {
  return g_building_synth ? g_building_synth : UnattachedSource();
}

SynthRandomScope::SynthRandomScope(t_synth_random* random) : previous_(g_building_synth) {
  g_building_synth = random;
}

SynthRandomScope::~SynthRandomScope() { g_building_synth = previous_; }
