#include "modules/analog/filters/distortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "tests/modular/test_modules.h"
#include "tests/modules/analog/module_test_support.h"
#include "tests/support/module_runner.h"
#include "tests/support/signal_measure.h"

namespace {

constexpr int kRate = 44100;

t_distortion* DistortionOf(ModuleRunner& runner) {
  return static_cast<t_distortion*>(runner.module());
}

std::unique_ptr<ModuleRunner> NewDistortion(const std::string& state = "") {
  auto runner = std::make_unique<ModuleRunner>(distortion_create("44100 1024 Distortion"));
  ReadState(runner->module(), state);
  runner->render_mono(std::vector<float>(100));  // the pre filters glide into place
  return runner;
}

TEST(Distortion, NeutralTypePassesLowFrequenciesWithTheChainGain) {
  KivFpuGuard guard;
  auto runner = NewDistortion("distortion_type 6\ndrive 0.5\nlevel 1.5\ntone 1");
  const t_distortion* d = DistortionOf(*runner);
  const float drive = d->drive.GetValue(), level = d->level.GetValue();
  // 50 Hz at an amplitude that keeps the shaper's input (x drive x 8) between the knees.
  std::vector<float> out = runner->render_mono(render_sine(50, kRate, 8000, 0.05));
  const std::vector<float> tail(out.end() - 4410, out.end());
  // The DC blocker's gain at 50 Hz: |1 - z^-1| / |1 - k z^-1|.
  const double w = 2 * kSignalPi * 50 / kRate;
  const double keep = 1 - 2 * kSignalPi * kDistortionDcCorner / kRate;
  const double blocker =
      std::abs(1.0 - std::polar(1.0, -w)) / std::abs(1.0 - keep * std::polar(1.0, -w));
  EXPECT_NEAR(tone_amplitude(tail, 50, kRate) / 0.05 / (drive * level), 1.0953 * blocker, 0.002);
}

// The curves are not all symmetric: a tone comes out with a shift, which the DC blocker takes
// off, so nothing of it reaches the output's mean.
TEST(Distortion, EveryCurveLeavesNoOffset) {
  KivFpuGuard guard;
  for (int type = 0; type < kDistortionVoicingCount; ++type) {
    auto runner = NewDistortion("distortion_type " + std::to_string(type) + "\ndrive 8");
    const std::vector<float> out = runner->render_mono(render_sine(110, kRate, 2 * kRate, 0.5));
    double mean = 0, square = 0;
    for (size_t n = out.size() / 2; n < out.size(); ++n) {
      mean += out[n];
      square += double{out[n]} * out[n];
    }
    mean /= static_cast<double>(out.size() / 2);
    const double rms = std::sqrt(square / static_cast<double>(out.size() / 2));
    EXPECT_GT(rms, 0.01) << type;
    EXPECT_LT(std::fabs(mean), 1e-3 * rms) << type;
  }
}

TEST(Distortion, SwitchedOffOrAtLevelZeroPassesTheInputExactly) {
  KivFpuGuard guard;
  const std::vector<float> input = render_sine(440, kRate, 3000, 0.8);
  for (const char* state : {"on_off 0", "level 0"}) {
    auto runner = NewDistortion(state);
    const t_distortion before = *DistortionOf(*runner);
    EXPECT_EQ(runner->render_mono(input), input) << state;
    EXPECT_EQ(DistortionOf(*runner)->pre_emphasis.u1, before.pre_emphasis.u1) << state;
    EXPECT_EQ(DistortionOf(*runner)->pre_emphasis.peak.b0.current,
              before.pre_emphasis.peak.b0.current)
        << state;
  }
}

TEST(Distortion, SwitchingByMessageCrossfadesOverFiftyMilliseconds) {
  KivFpuGuard guard;
  auto runner = NewDistortion("distortion_type 6\ndrive 0.1");
  auto staying_on = NewDistortion("distortion_type 6\ndrive 0.1");
  const int fade = static_cast<int>(kRate * 0.05);
  ASSERT_EQ(fade, 2205);
  const std::vector<float> tone = render_sine(100, kRate, 2 * (fade + 200), 0.1);
  const std::vector<float> before(tone.begin(), tone.begin() + fade + 200);
  const std::vector<float> during(tone.begin() + fade + 200, tone.end());
  runner->render_mono(before);
  staying_on->render_mono(before);
  SendInt(runner->module(), distortion_on_off, 0);
  const std::vector<float> out = runner->render_mono(during, 512);
  const std::vector<float> wet = staying_on->render_mono(during, 512);
  for (int i : {0, 700, 1500, 2204}) {
    const float g = 1 - static_cast<float>(i) / fade;
    EXPECT_NEAR(out[i], (1 - g) * during[i] + g * wet[i], 1e-5) << i;
  }
  EXPECT_EQ(out[fade], during[fade]);
  EXPECT_EQ(DistortionOf(*runner)->fading, 0);
  // Back on halfway through a fade: the new fade starts from the gain reached.
  SendInt(runner->module(), distortion_on_off, 1);
  runner->render_mono(std::vector<float>(1000, 0.1f));
  SendInt(runner->module(), distortion_on_off, 0);
  EXPECT_NEAR(DistortionOf(*runner)->fader.increment, -DistortionOf(*runner)->fader.current / fade,
              1e-9);
}

TEST(Distortion, ATypeByMessageBringsItsVoicingAndFromStateKeepsTheSettings) {
  KivFpuGuard guard;
  auto runner = NewDistortion();
  CollectingWriter writer;
  PublishTo(runner->module(), &writer, 612);
  SendInt(runner->module(), distortion_type, 3);
  const t_distortion* d = DistortionOf(*runner);
  EXPECT_NEAR(d->drive.GetValue() / 381.567f, 1, 1e-4);
  EXPECT_NEAR(d->tone.GetValue() / 1.12507f, 1, 1e-4);
  EXPECT_NEAR(d->level.GetValue() / 0.284689f, 1, 1e-4);
  ASSERT_EQ(writer.posted.size(), 3u);
  EXPECT_EQ(writer.posted[0].parameter_id, distortion_drive);
  EXPECT_EQ(writer.posted[1].parameter_id, distortion_tone);
  EXPECT_EQ(writer.posted[2].parameter_id, distortion_level);
  EXPECT_EQ(writer.posted[0].module_id, 612);

  ReadState(runner->module(), "drive 2\ntone 0.5\nlevel 0.7\ndistortion_type 1");
  EXPECT_EQ(d->distortion_type.GetPosition(), 1);
  EXPECT_NEAR(d->drive.GetValue(), 2, 1e-5);
  EXPECT_NEAR(d->tone.GetValue(), 0.5, 1e-5);
  EXPECT_NEAR(d->level.GetValue(), 0.7, 1e-5);
  // The pre-emphasis follows the type read: type 1's high shelf reaches +30 dB.
  EXPECT_NEAR(d->pre_emphasis.high.b0.target, 31.6228f + d->pre_emphasis.high.a0.target - 1, 0.01);
  // A new bank runs the voicing step of the type in place.
  SendInt(runner->module(), distortion_bank, 2);
  EXPECT_NEAR(d->drive.GetValue() / 29.8664f, 1, 1e-4);
}

// How far the aliases of a full-scale 5 kHz sine lie below the fundamental with a type's
// voicing (chosen by message, as the panel does).
double AliasDistance(int type) {
  auto runner = NewDistortion();
  SendInt(runner->module(), distortion_type, type);
  std::vector<float> out = runner->render_mono(render_sine(5000, kRate, 8820 + 4410));
  out.erase(out.begin(), out.begin() + 4410);
  return harmonic_alias_distance(out, 5000, kRate);
}

TEST(Distortion, OversamplingKeepsAliasesOfAFullScaleFiveKilohertzSineLow) {
  KivFpuGuard guard;
  // The neutral voicing at drive 1 puts the sine eight times over the knees into the curve.
  const double neutral = AliasDistance(6);
  RecordProperty("alias_distance_db_type_6", std::to_string(neutral));
  EXPECT_GE(neutral, 60);
  for (int type = 0; type < 6; ++type) {
    const double figure = AliasDistance(type);
    RecordProperty("alias_distance_db_type_" + std::to_string(type), std::to_string(figure));
    std::printf("type %d: aliases %.1f dB below the fundamental\n", type, figure);
  }
  std::printf("type 6: aliases %.1f dB below the fundamental\n", neutral);
}

TEST(Distortion, NoParameterExtremeGivesAnAbnormalSampleAtAnyRate) {
  KivFpuGuard guard;
  for (const char* header :
       {"8000 1024 Distortion", "44100 1024 Distortion", "192000 1024 Distortion"}) {
    ModuleRunner runner(distortion_create(header));
    std::vector<float> loud = render_sine(3000, kRate, 2500, 4.0);
    loud[100] = 1e6f;
    const std::string failure =
        SweepParameterExtremes(runner.module(), [&] { return runner.render({loud}, 2500); });
    EXPECT_EQ(failure, "") << header;
  }
}

}  // namespace
