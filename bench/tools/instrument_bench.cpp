// The whole instrument as a host runs it (the render tool's renderer): 44.1 kHz, blocks of 256
// frames, with 1, 8 and 32 voices sounding, for each exciter, the effects on; the cost of an
// idle instrument; and, in the same program, STK's Bowed and Plucked at the same voice counts.
//
// "core_share" is the share of one core the instrument needs to keep up in real time (1 = the
// whole core); "realtime_x" how many times faster than real time it renders.
// BM_InstrumentMemory reports what one 32-voice instance at 48 kHz allocates.

#include <benchmark/benchmark.h>

#include <Bowed.h>
#include <Plucked.h>
#include <Stk.h>

#include <malloc.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "tools/render/factory_presets.h"
#include "tools/render/instrument_renderer.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 256;
// Every note is struck again after this many blocks (about a second), so voices keep sounding.
constexpr int kRestrikeBlocks = 172;
constexpr int kExciterCount = 5;
const char* const kExciterNames[kExciterCount] = {"bow", "hammer 1", "hammer 2", "plectrum",
                                                  "injection"};
// The factory preset of each exciter; injection is the default preset with its exciter changed.
const char* const kExciterPresets[kExciterCount] = {"Bowed", "Hammer 1", "Hammer 2", "Plectrum",
                                                    "Default"};
constexpr int kInjectionCode = 4;
constexpr int kStringId = 606;
constexpr int kExciterTypeMessage = 10;
constexpr int kOnOff = 0xFFFF;

std::string PresetText(const char* name) {
  static const FactoryPresets presets = [] {
    FactoryPresets read;
    std::string error;
    read_factory_presets(LYRANT_FACTORY_LIBRARY_FILE, &read, &error);
    return read;
  }();
  const FactoryPreset* preset = presets.Find(name);
  return preset ? preset->text : std::string();
}

// Switches on the distortion, the equalizer and the effects rack with a chorus, delay and
// reverb preset each, as the panel would.
void EffectsOn(InstrumentRenderer& renderer) {
  renderer.Post(614, kOnOff, 1);
  renderer.Post(616, kOnOff, 1);
  renderer.Post(621, kOnOff, 1);
  renderer.Post(621, 3, 2);  // chorus
  renderer.Post(621, 4, 1);  // delay
  renderer.Post(621, 5, 3);  // reverb
}

void Strike(InstrumentRenderer& renderer, int voices, bool on) {
  for (int v = 0; v < voices; ++v) {
    const uint8_t message[3] = {static_cast<uint8_t>(on ? 0x90 : 0x80),
                                static_cast<uint8_t>(36 + 2 * v), 100};
    renderer.AddEvent(0, message, 3);
  }
}

void SetCounters(benchmark::State& state) {
  const double audio_seconds = static_cast<double>(state.iterations()) * kBlock / kRate;
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.counters["realtime_x"] = benchmark::Counter(audio_seconds, benchmark::Counter::kIsRate);
  state.counters["core_share"] = benchmark::Counter(
      audio_seconds, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Instrument(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const int exciter = static_cast<int>(state.range(1));
  state.SetLabel(std::string(kExciterNames[exciter]) + ", effects on");
  RenderOptions options;
  options.sample_rate = kRate;
  options.voices = voices;
  options.block_size = kBlock;
  options.preset_text = PresetText(kExciterPresets[exciter]);
  InstrumentRenderer renderer;
  std::string error;
  if (options.preset_text.empty() || !renderer.Start(options, &error)) {
    state.SkipWithError(("cannot start: " + error).c_str());
    return;
  }
  if (exciter == kInjectionCode) renderer.Post(kStringId, kExciterTypeMessage, kInjectionCode);
  EffectsOn(renderer);
  Strike(renderer, voices, true);
  for (int block = 0; block < kRestrikeBlocks / 2; ++block) renderer.RenderBlock(kBlock);
  if (renderer.GetSynth().GetActiveVoiceCount() != voices) {
    state.SkipWithError("not every voice sounds");
    return;
  }
  int block = 0;
  for (auto _ : state) {
    if (++block % kRestrikeBlocks == 0) Strike(renderer, voices, false);
    if (block % kRestrikeBlocks == 1) Strike(renderer, voices, true);
    renderer.RenderBlock(kBlock);
  }
  SetCounters(state);
  state.counters["sounding"] = renderer.GetSynth().GetActiveVoiceCount();
}
BENCHMARK(BM_Instrument)
    ->ArgsProduct({{1, 8, 32}, {0, 1, 2, 3, 4}})
    ->ArgNames({"voices", "exciter"})
    ->Unit(benchmark::kMicrosecond);

// No notes, the effect tails long gone: only the clock, keyboard, LFO, volumes, meters, output
// and recorder run.
void BM_InstrumentIdle(benchmark::State& state) {
  RenderOptions options;
  options.sample_rate = kRate;
  options.voices = 32;
  options.block_size = kBlock;
  options.preset_text = PresetText("Default");
  InstrumentRenderer renderer;
  std::string error;
  if (!renderer.Start(options, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  EffectsOn(renderer);
  while (renderer.GetSynth().GetTailActivity(0).active || renderer.GetSynth().GetTailActivity(1).active) {
    renderer.RenderBlock(kBlock);
  }
  for (auto _ : state) renderer.RenderBlock(kBlock);
  SetCounters(state);
}
BENCHMARK(BM_InstrumentIdle)->Unit(benchmark::kMicrosecond);

// STK's instruments, one per voice, each ticked per sample and struck again every second.
template <class Instrument>
void BM_Stk(benchmark::State& state) {
  KivFpuGuard guard;
  stk::Stk::setSampleRate(kRate);
  const int voices = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<Instrument>> instruments;
  for (int v = 0; v < voices; ++v) instruments.emplace_back(new Instrument(20.0));
  int block = 0;
  float sink = 0;
  for (auto _ : state) {
    if (block++ % kRestrikeBlocks == 0) {
      for (int v = 0; v < voices; ++v) {
        instruments[v]->noteOn(440.0 * std::exp2((36 + 2 * v - 69) / 12.0), 0.8);
      }
    }
    for (auto& instrument : instruments) {
      for (int n = 0; n < kBlock; ++n) sink += static_cast<float>(instrument->tick());
    }
  }
  benchmark::DoNotOptimize(sink);
  SetCounters(state);
}
BENCHMARK_TEMPLATE(BM_Stk, stk::Bowed)
    ->Name("BM_StkBowed")
    ->Arg(1)->Arg(8)->Arg(32)
    ->ArgName("voices")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Stk, stk::Plucked)
    ->Name("BM_StkPlucked")
    ->Arg(1)->Arg(8)->Arg(32)
    ->ArgName("voices")
    ->Unit(benchmark::kMicrosecond);

// What one instance takes from the heap: a 32-voice instrument at 48 kHz with the default
// preset, built and played for a moment.
void BM_InstrumentMemory(benchmark::State& state) {
  double mebibytes = 0;
  for (auto _ : state) {
    const struct mallinfo2 before = mallinfo2();
    auto renderer = std::make_unique<InstrumentRenderer>();
    RenderOptions options;
    options.sample_rate = 48000;
    options.voices = 32;
    options.block_size = kBlock;
    options.preset_text = PresetText("Default");
    std::string error;
    if (!renderer->Start(options, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    renderer->RenderBlock(kBlock);
    const struct mallinfo2 after = mallinfo2();
    const double bytes = static_cast<double>(after.uordblks + after.hblkhd) -
                         static_cast<double>(before.uordblks + before.hblkhd);
    mebibytes = bytes / (1024.0 * 1024.0);
  }
  state.counters["MiB"] = mebibytes;
}
BENCHMARK(BM_InstrumentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
