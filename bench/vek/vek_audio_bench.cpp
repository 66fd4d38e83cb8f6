// What the application core adds to every audio block around the synth: the gate, the MIDI
// dispatch, the ramp, the CPU measurement. The document does no more than fill the block, so
// what is measured is the callback's own cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "tests/vek/headless_vek.h"

namespace {

void BM_AudioCallback(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  const int events = static_cast<int>(state.range(1));
  HeadlessVek vek(true, 44100);
  vek.StartPortsOnly();
  vek.AddTestDocument();
  vek.GetMidiInputPortManager().OpenPort(0);
  CMidiInputPort* port = vek.GetMidiInputPortManager().GetPort(0);
  std::vector<float> left(frames), right(frames);
  for (auto _ : state) {
    for (int i = 0; i < events; ++i) {
      port->PostEvent(t_midi_event{i % frames, static_cast<uint8_t>(i % 2 ? 0x80 : 0x90),
                                   static_cast<uint8_t>(36 + i % 48), 100});
    }
    vek.Render(frames, left.data(), right.data());
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
  vek.Shutdown();
}
BENCHMARK(BM_AudioCallback)->Args({256, 0})->Args({256, 16})->Args({64, 0})->Args({256, 1024});

// Suspending and resuming while no callback runs: what every guarded GUI change costs.
void BM_SuspendResume(benchmark::State& state) {
  HeadlessVek vek(true, 44100);
  vek.StartPortsOnly();
  for (auto _ : state) {
    vek.SuspendProcessing();
    vek.ResumeProcessing(true);
  }
  vek.Shutdown();
}
BENCHMARK(BM_SuspendResume);

}  // namespace
