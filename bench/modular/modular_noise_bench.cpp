// What a DSP module pays for its anti-denormal noise and random numbers, per draw, with one synth
// and with a synth per thread (plug-in instances on parallel host threads). For comparison, the
// same draw through one counter shared by every thread, as a process-wide index would be.
#include <benchmark/benchmark.h>

#include <atomic>

#include "modular/modular.h"

namespace {

// One module of its own synth on each benchmark thread.
struct Drawer {
  Drawer() {
    synth_random_seed(&random, 42);
    module.random = &random;
  }
  t_synth_random random{};
  t_module module{};
};

// Sums what `draw` gives once per iteration, each thread with its own synth's source.
template <class Draw>
void MeasureDraws(benchmark::State& state, Draw draw) {
  Drawer drawer;
  decltype(draw(&drawer.module)) sum = 0;
  for (auto _ : state) sum += draw(&drawer.module);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void BM_ModuleNoise(benchmark::State& state) { MeasureDraws(state, module_noise); }
BENCHMARK(BM_ModuleNoise)->ThreadRange(1, 4)->UseRealTime();

void BM_ModuleRand(benchmark::State& state) { MeasureDraws(state, module_rand); }
BENCHMARK(BM_ModuleRand);

std::atomic<unsigned> g_shared_index{0};

void BM_SharedCounterNoise(benchmark::State& state) {
  MeasureDraws(state, [](t_module* module) {
    const unsigned index = (g_shared_index.fetch_add(1, std::memory_order_relaxed) + 1) & 127u;
    return module->random->noise.table[index];
  });
}
BENCHMARK(BM_SharedCounterNoise)->ThreadRange(1, 4)->UseRealTime();

}  // namespace
