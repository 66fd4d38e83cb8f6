// What the effect modules cost per sample (per stereo frame), each run as the instrument runs
// it: in blocks of 256 frames under the engine's floating-point mode, fed with noise. The
// inner modules run inside their wrapper or body as they do in the instrument; the effects
// alone are driven the same way the wrapper drives them. Also the audio-thread work of a preset
// load and of clearing the delay lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/effects/lyrant_body.h"
#include "modules/analog/effects/soundboard.h"
#include "tests/modules/analog/effects/effect_chain_rig.h"
#include "tests/support/wired_rig.h"

namespace {

constexpr int kBlock = 256;

void FillNoise(WiredRig& rig) {
  uint32_t seed = 1;
  for (int k = 0; k < rig.FedCount(); ++k) {
    float* samples = rig.Fed(k);
    for (int i = 0; i < kBlock; ++i) {
      seed = seed * 1664525u + 1013904223u;
      samples[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
  }
}

void SendInt(t_module* module, int id, int value) {
  t_message message = message_make(message_int, id, module->id, value);
  module->slots.receive_message(module, &message);
}

// Runs `module`'s process over blocks of kBlock frames and reports frames per second.
void RunBlocks(benchmark::State& state, t_module* module) {
  KivFpuGuard guard;
  for (auto _ : state) module->slots.process(module, kBlock);
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// A module fed on every input from noise, every output collected.
struct SingleRig {
  explicit SingleRig(t_module* made) : module(rig.AddAlone<t_module>(made)) { FillNoise(rig); }
  WiredRig rig;
  t_module* module;
};

void BM_Reverberator(benchmark::State& state) {
  SingleRig single(reverberator_create("44100 1024 Reverb"));
  RunBlocks(state, single.module);
}
BENCHMARK(BM_Reverberator);

// The soundboard inside the body (preset 1), as the instrument runs it.
void BM_BodyWithSoundboard(benchmark::State& state) {
  WiredRig rig;
  t_module* body = rig.Add<t_module>(lyrant_body_create("44100 1024 Body"));
  t_module* board = rig.Add<t_module>(soundboard_create("44100 1024 Soundboard"));
  rig.Feed(body, 1, 2);
  rig.Connect(body, 3, board, 1);
  rig.Connect(board, 1, body, 3);
  rig.Connect(board, 2, body, 4);
  rig.Collect(body, 1, 2);
  if (!rig.Build()) return state.SkipWithError("no graph");
  const t_control_link link{board, nullptr, 4};
  const t_control_args args = control_args_links(&link, 1);
  body->slots.control(body, control_link_modules, &args);
  SendInt(body, lyrant_body_soundboard_preset, 1);
  FillNoise(rig);
  RunBlocks(state, body);
}
BENCHMARK(BM_BodyWithSoundboard);

// Free running, and during a synchronised glide (three-point reads).
void BM_PingPongDelay(benchmark::State& state) {
  SingleRig single(sync_ping_pong_delay_create("44100 1024 Delay"));
  t_sync_ping_pong_delay* delay = static_cast<t_sync_ping_pong_delay*>(single.module);
  if (state.range(0) == 0) SendInt(delay, sync_ping_pong_delay_steps, 0);
  for (int i = 0; i < kBlock; ++i) single.rig.Fed(0)[i] = i % 64 < 32 ? 1.0f : 0.0f;  // clock
  KivFpuGuard guard;
  for (auto _ : state) {
    if (state.range(0) == 1) delay->glide_steps = 1 << 20;  // keep gliding
    delay->slots.process(delay, kBlock);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  state.SetLabel(state.range(0) ? "gliding" : "free");
}
BENCHMARK(BM_PingPongDelay)->Arg(0)->Arg(1);

void BM_Chorus(benchmark::State& state) {
  SingleRig single(pm_sync_chorus_create("44100 1024 Chorus"));
  SendInt(single.module, pm_sync_chorus_mode, static_cast<int>(state.range(0)));
  SendInt(single.module, pm_sync_chorus_mix, 80);
  SendInt(single.module, pm_sync_chorus_depth, 90);
  RunBlocks(state, single.module);
  state.SetLabel("mode " + std::to_string(state.range(0)));
}
BENCHMARK(BM_Chorus)->DenseRange(0, 2);

// The whole chain with its three effects, fed with noise.
struct ChainRig : EffectChainRig {
  ChainRig() { FillNoise(rig); }
};

void BM_EffectChain(benchmark::State& state) {
  ChainRig chain;
  if (!chain.built) return state.SkipWithError("no graph");
  KivFpuGuard guard;
  SendInt(chain.wrapper, pm_effect_wrapper_chorus_preset, 1);
  SendInt(chain.wrapper, pm_effect_wrapper_delay_preset, 2);
  SendInt(chain.wrapper, pm_effect_wrapper_reverb_preset, 4);
  RunBlocks(state, chain.wrapper);
}
BENCHMARK(BM_EffectChain);

// One preset message per effect on the audio thread, with the block that follows (the delay
// clears what it wrote, the reverb rebuilds its network).
void BM_PresetLoad(benchmark::State& state) {
  ChainRig chain;
  if (!chain.built) return state.SkipWithError("no graph");
  KivFpuGuard guard;
  int preset = 0;
  for (auto _ : state) {
    preset = preset % 8 + 1;
    SendInt(chain.wrapper, pm_effect_wrapper_chorus_preset, preset);
    SendInt(chain.wrapper, pm_effect_wrapper_delay_preset, preset);
    SendInt(chain.wrapper, pm_effect_wrapper_reverb_preset, preset);
    chain.wrapper->slots.process(chain.wrapper, kBlock);
  }
}
BENCHMARK(BM_PresetLoad)->Unit(benchmark::kMicrosecond);

// Clearing the delay lines after they were filled for `range` seconds (a reset, on the audio
// thread at the next block); 48 s fill both lines of 2^21 samples.
void BM_DelayClear(benchmark::State& state) {
  SingleRig single(sync_ping_pong_delay_create("44100 1024 Delay"));
  auto* delay = static_cast<t_sync_ping_pong_delay*>(single.module);
  KivFpuGuard guard;
  for (auto _ : state) {
    state.PauseTiming();
    delay->written = static_cast<int>(std::min<int64_t>(state.range(0) * 44100, delay->line_length));
    delay->slots.reset(delay);
    state.ResumeTiming();
    delay->slots.process(delay, 1);
  }
}
BENCHMARK(BM_DelayClear)->Arg(1)->Arg(48)->Unit(benchmark::kMicrosecond);

}  // namespace
