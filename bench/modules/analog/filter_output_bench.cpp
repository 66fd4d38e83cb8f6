// Per-sample cost of the equalizer, multimode filter, LFO, distortion, volume, meter and stereo
// output, each run alone in sub-blocks of 1024 frames under the engine's floating-point mode.
// The "per_sample" counter is the time of one sample.

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_gui_queue.h"
#include "modules/analog/filters/distortion.h"
#include "modules/analog/filters/eq_3band.h"
#include "modules/analog/output/level.h"
#include "modules/analog/filters/pm_multimode_filter.h"
#include "modules/analog/filters/pm_sync_lfo.h"
#include "modules/analog/output/stereo_audio_out.h"
#include "modules/analog/output/volume.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/support/module_runner.h"

namespace {

// Times one module at a time: each benchmark wraps a newly created module in a ModuleRunner,
// applies any settings, fills the inputs once and then processes the same block again and again.
// Setup stays outside the timed loop, so only block processing is measured. RunBlocks holds that
// loop for every benchmark except the stereo output, which has its own because it sends a control
// message before each block. Inputs have to be filled before the loop starts, as nothing refills
// them between blocks.
constexpr int kBlock = ModuleRunner::kBlock;

// Input 1 carries a sine, every other input the values `fill` gives.
void FillInputs(ModuleRunner& runner, float (*fill)(int input, int frame)) {
  // Inputs count from 1, so the bound is inclusive. The callback is never asked for input 1.
  for (int k = 1; k <= runner.module()->input_count; ++k) {
    float* buffer = runner.input(k);
    for (int i = 0; i < kBlock; ++i)
      buffer[i] = k == 1 ? 0.8f * std::sin(0.05f * static_cast<float>(i)) : fill(k, i);
  }
}

float NoModulation(int, int) { return 0; }


void RunBlocks(benchmark::State& state, ModuleRunner& runner) {
  KivFpuGuard guard;
  for (auto _ : state) {
    runner.process(kBlock);
    // Together with the clobber, this makes the compiler treat the output buffers as read, so the
    // writes inside process cannot be dropped as dead.
    benchmark::DoNotOptimize(runner.module()->io_table);
    benchmark::ClobberMemory();
  }
  // The block size is multiplied by the iterations and divided by the elapsed time, then inverted
  // into seconds per sample. For example, 1000 blocks of 1024 frames in 10.24 ms give 100 million
  // samples per second, shown as 10 ns.
  state.counters["per_sample"] = benchmark::Counter(
      kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Eq3Band(benchmark::State& state) {
  ModuleRunner runner(eq_3band_create("44100 1024 Eq"));
  ReadState(runner.module(), "low_gain 2\npeak_gain 0.5\nhigh_gain 3");
  FillInputs(runner, NoModulation);
  RunBlocks(state, runner);
}
BENCHMARK(BM_Eq3Band);

// A voice filter under keyboard, LFO and envelope modulation that never jumps.
float SmoothModulation(int input, int frame) { return 0.3f * std::sin(0.001f * frame + input); }

void BM_MultimodeFilter(benchmark::State& state) {
  // Settings and labels share the benchmark argument as index, so both arrays must keep the same
  // order and length, and the DenseRange below must end at their last index.
  static const char* const kSettings[] = {"type 0\nresp 0", "type 0\nresp 1", "type 4\nresp 1",
                                          "type 0\nresp 1\ndrive 3"};
  static const char* const kLabels[] = {"low-pass 12 dB", "low-pass 24 dB", "formant",
                                        "low-pass 24 dB, drive 3"};
  ModuleRunner runner(pm_multimode_filter_create("44100 1024 Filter"));
  // The appended text begins with a newline because the chosen settings end without one; otherwise
  // "resp 0" would run into "kbd_cutoff".
  ReadState(runner.module(), std::string(kSettings[state.range(0)]) +
                                 "\nkbd_cutoff 1\nlfo_cutoff 0.5\nenv_cutoff 2\nlfo_Q 0.5");
  FillInputs(runner, SmoothModulation);
  state.SetLabel(kLabels[state.range(0)]);
  RunBlocks(state, runner);
}
BENCHMARK(BM_MultimodeFilter)->DenseRange(0, 3);

float TickClock(int input, int frame) { return input == 1 && frame % 92 < 46 ? 1.0f : 0.0f; }

void BM_SyncLfo(benchmark::State& state) {
  ModuleRunner runner(pm_sync_lfo_create("44100 1024 Filter_Lfo"));
  ReadState(runner.module(), "steps_param " + std::to_string(state.range(0)) +
                                 "\nwave_type_param " + std::to_string(state.range(1)));
  FillInputs(runner, TickClock);
  RunBlocks(state, runner);
}
BENCHMARK(BM_SyncLfo)->Args({0, 0})->Args({14, 1})->Args({14, 4});

void BM_Distortion(benchmark::State& state) {
  ModuleRunner runner(distortion_create("44100 1024 Distortion"));
  // Drive stays at 11 for both arguments, so the two results differ only by distortion type.
  ReadState(runner.module(), "distortion_type " + std::to_string(state.range(0)) + "\ndrive 11");
  FillInputs(runner, NoModulation);
  RunBlocks(state, runner);
}
BENCHMARK(BM_Distortion)->Arg(0)->Arg(6);

void BM_Volume(benchmark::State& state) {
  ModuleRunner runner(volume_create("44100 1024 0.5 Volume"));
  FillInputs(runner, NoModulation);
  RunBlocks(state, runner);
}
BENCHMARK(BM_Volume);

void BM_Level(benchmark::State& state) {
  // Declared before the runner, the queue ends outlive the module that holds a pointer to the
  // writer.
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader reader(&writer);
  ModuleRunner runner(level_create("44100 1024 Left_Level"));
  runner.module()->notifier = &writer;
  module_set_public(runner.module(), 1);
  FillInputs(runner, NoModulation);
  RunBlocks(state, runner);
  t_message drained;
  // Emptying the queue after RunBlocks keeps the reader's cost out of the measurement.
  while (reader.Pop(&drained)) {
  }
}
BENCHMARK(BM_Level);

void BM_StereoAudioOut(benchmark::State& state) {
  ModuleRunner runner(stereo_audio_out_create("44100 1024 Stereo_Out"));
  FillInputs(runner, [](int, int frame) { return 1.2f * std::sin(0.01f * frame); });
  std::vector<float> left(kBlock), right(kBlock);
  float* buffers[2] = {left.data(), right.data()};
  const t_control_args args = control_args_object(buffers);
  KivFpuGuard guard;
  for (auto _ : state) {
    // Sent inside the timed loop, so the figure includes handing over the output buffers for every
    // block.
    runner.module()->slots.control(runner.module(), control_audio_output, &args);
    runner.process(kBlock);
    benchmark::DoNotOptimize(left.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_sample"] = benchmark::Counter(
      kBlock, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StereoAudioOut);

}  // namespace
