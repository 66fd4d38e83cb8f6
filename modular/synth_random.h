#pragma once
// What chance a synth's modules draw on: the synth's own anti-denormal noise and its own 15-bit
// generator. Both are filled from one seed, so the same notes with the same seed render the same
// samples. A module reaches its synth's source through its record (module_noise, module_rand in
// modular.h): one pointer, no lock, no shared counter.

#include <cstdint>

#include "modular/denormal_noise.h"
#include "modular/random15.h"

struct t_synth_random {
  t_denormal_noise noise;
  Random15 generator;
  uint32_t seed = 1;
};

// Seeds the generator, fills the noise table from it and restarts the noise position.
void synth_random_seed(t_synth_random* random, uint32_t seed);

// The seed of the stream of the synth's module at `index` in its module list: every module
// draws from its own stream, so what one draws never depends on when another drew (the host's
// block size decides that order).
uint32_t synth_random_module_seed(uint32_t seed, int index);

// A seed from the clock, different for every call (for synths that need not repeat a render).
uint32_t synth_random_clock_seed();

// The source that module_init gives a new record: the one of the synth whose graph this thread is
// building (SynthRandomScope), else a process-wide source with a fixed seed for records made
// outside any synth (tests and tools; use those from one thread).
t_synth_random* synth_random_for_new_modules();

// While it lives, records made on this thread draw from `random`.
class SynthRandomScope {
 public:
  explicit SynthRandomScope(t_synth_random* random);
  ~SynthRandomScope();
  SynthRandomScope(const SynthRandomScope&) = delete;
  SynthRandomScope& operator=(const SynthRandomScope&) = delete;

 private:
  t_synth_random* previous_;
};
