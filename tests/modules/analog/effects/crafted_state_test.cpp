// Outside input must never make an effect unstable: crafted state texts and messages with
// extreme, negative and non-finite values, at sample rates from 8 kHz to 192 kHz, leave every
// module with finite, bounded output.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kiv/core/kiv_fpu_guard.h"
#include "modules/analog/effects/lyrant_body.h"
#include "modules/analog/effects/pm_sync_chorus.h"
#include "modules/analog/effects/reverberator.h"
#include "modules/analog/effects/soundboard.h"
#include "modules/analog/effects/sync_ping_pong_delay.h"
#include "tests/support/wired_rig.h"
#include "tests/modules/analog/effect_test_support.h"

namespace {

// One module type with the state texts to try on it. The texts are loaded in order into the same
// module, so a setting that a later text doesn't name carries over from the earlier ones.
struct ModuleCase {
  const char* name;
  t_module* (*create)(const char* header);
  bool clocked;  // input 1 is a clock, the audio follows
  std::vector<std::string> states;
};

const std::vector<ModuleCase>& Cases() {
  // Built once, on the first call, and shared by the runs at all rates.
  static const std::vector<ModuleCase> cases = {
      {"reverberator", reverberator_create, false,
       {"size_ratio 0", "size_ratio -1", "size_ratio nan", "size_ratio 1e30",
        "size_ratio inf decay 1e30 cutoff -100 low_freq_cutoff -100 diffusion 5 mix nan",
        "decay 0 cutoff 0 low_freq_cutoff 1e30 diffusion -5 size -3 mix 1e30 bypass 1e30",
        "decay -1 size_ratio 0x1p-149 cutoff 1e-30",
        "diffusion -0.63 size_ratio 2 decay 4.2 cutoff 0.5"}},
      {"soundboard", soundboard_create, false,
       {"size_ratio 0", "size_ratio -1", "size_ratio nan", "size_ratio 1e30",
        "decay 1e30 cutoff -100 low_freq_cutoff -100 diffusion 5 type 99 stereo -9 mix nan",
        "decay 0 cutoff 0 type -7 stereo 1e30 size_ratio 1e-30 bypass -1",
        "diffusion -0.95 size_ratio 2 decay 0.6 cutoff 0.7"}},
      {"sync_ping_pong_delay", sync_ping_pong_delay_create, true,
       {"feedback 5", "feedback -3 cutoff -100", "cutoff 0 angle nan", "cutoff 1e30 angle -5",
        "angle 7 feedback inf delay -1", "delay 1e30 steps_param 999 sync 1",
        "steps_param -999 dry 1e30 wet -1e30 mix nan", "delay nan cutoff nan feedback nan"}},
      {"pm_sync_chorus", pm_sync_chorus_create, true,
       {"tempo_coarse_param -5 tempo_fine_param -3", "tempo_coarse_param 99999999 steps_param 0",
        "steps_param 999 mode 77 feedback 5 mix 7 spread -3",
        "steps_param -999 clock_source_param 9 delay 1e30 depth 1e30",
        "delay nan depth nan feedback nan mix nan mode -2", "tempo_coarse_param 0 tempo_fine_param 0 "
        "steps_param 0 clock_source_param 0"}},
      {"lyrant_body", lyrant_body_create, false,
       {"level 1e30", "level -5 soundboard_preset 99", "level nan soundboard_preset -1"}},
  };
  return cases;
}

// Repeatable noise in [-1, 1): the same seed gives the same samples. The unsigned arithmetic wraps
// at 32 bits by definition. The shift drops the low bits, the least random ones in such a
// generator, and leaves 24 that a float holds exactly: 0 becomes -1, 8388608 becomes 0.
std::vector<float> Noise(int frames, uint32_t seed) {
  std::vector<float> noise(frames);
  for (float& sample : noise) {
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
  return noise;
}

std::vector<float> Clock(int frames, int period) {
  std::vector<float> clock(frames);
  // The integer division makes an odd period uneven: 37 gives 18 samples high and 19 low. Frame 0
  // is high.
  for (int i = 0; i < frames; ++i) clock[i] = i % period < period / 2 ? 1.0f : 0.0f;
  return clock;
}

// The parameter is the sample rate in hertz.
class CraftedState : public ::testing::TestWithParam<float> {};

TEST_P(CraftedState, LeavesEveryModuleStableWithFiniteOutput) {
  KivFpuGuard guard;
  const float rate = GetParam();
  // The cast matters: to_string of a float would put decimals into the header, "44100.000000"
  // instead of "44100".
  const std::string header = std::to_string(static_cast<int>(rate)) + " 1024 Module";
  const int frames = 4096;
  for (const ModuleCase& c : Cases()) {
    // A fresh rig and module for each case, so whatever one module was driven into can't influence
    // the next.
    WiredRig rig;
    t_module* module = rig.AddAlone<t_module>(c.create(header.c_str()));
    ASSERT_NE(module, nullptr) << c.name;
    std::vector<std::vector<float>> inputs;
    for (int k = 0; k < module->input_count; ++k) {
      // The seed changes with the input number, so the audio channels carry different noise.
      inputs.push_back(c.clocked && k == 0 ? Clock(frames, 37) : Noise(frames, 7u + k));
    }
    // Each call feeds the same 4096 frames in 8 blocks of 512. There is no reset in between, so an
    // instability that builds up slowly can carry on growing from one render to the next.
    auto render = [&] {
      return RenderBlocks(rig, module, 1, module->output_count, inputs, frames,
                          [&](int n) { module->slots.process(module, n); }, 512);
    };
    for (const std::string& state : c.states) {
      ReadState(module, state);
      for (const auto& out : render()) {
        // Finiteness is checked before the peak, since comparisons with NaN are false and a
        // maximum can pass over it. The bound of 1e4 is 80 dB above full-scale input: it leaves
        // room for loud settings and catches runaway feedback.
        ASSERT_TRUE(AllFinite(out)) << c.name << " at " << rate << ": " << state;
        ASSERT_LT(Peak(out), 1e4f) << c.name << " at " << rate << ": " << state;
      }
    }
    // Every message id with extreme values, integer and float.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 16, 17, 18, 19, 20, 21, 65535}) {
      // 127 is the top position of a control and 128 the first one past it. The smallest int has
      // no positive counterpart, so negating it would overflow.
      for (int value : {std::numeric_limits<int>::min(), -1, 127, 128, 1 << 30}) {
        SendInt(module, id, value);
      }
      // 1e30 is still finite, but its square is beyond the range of a float, so arithmetic on an
      // unlimited value would turn infinite.
      for (float value : {-1e30f, 1e30f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        SendFloat(module, id, value);
      }
      SendInt(module, id, 1);  // ends switched on where the id is a switch
      for (const auto& out : render()) {
        ASSERT_TRUE(AllFinite(out)) << c.name << " at " << rate << ", message " << id;
        ASSERT_LT(Peak(out), 1e4f) << c.name << " at " << rate << ", message " << id;
      }
    }
  }
}

// 8000 Hz puts high cutoffs above half the sample rate: the delay's top cutoff position is about
// 13962 Hz, against a limit of 4000 Hz. 192000 Hz needs the longest lines.
INSTANTIATE_TEST_SUITE_P(Rates, CraftedState, ::testing::Values(8000.0f, 44100.0f, 192000.0f));

}  // namespace
