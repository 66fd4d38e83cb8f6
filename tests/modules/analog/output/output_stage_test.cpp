/*
 * Runs the stereo output, the volume and the level meter as single modules and checks the samples
 * and messages they produce. Each is created from a header text and driven through a ModuleRunner.
 * The stereo output writes into buffers attached beforehand, the volume returns its samples from
 * the render, and the meter is watched mainly through the messages it posts to its notifier.
 * Messages and state text change the modules between renders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kiv/core/kiv_fpu_guard.h"
#include "kiv/services/kiv_gui_queue.h"
#include "modules/analog/output/level.h"
#include "modules/analog/output/stereo_audio_out.h"
#include "modules/analog/output/volume.h"
#include "tests/modular/test_modules.h"
#include "tests/modules/analog/module_test_support.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/module_runner.h"
#include "tests/support/signal_measure.h"

namespace {

constexpr int kRate = 44100;

// --- Stereo output ----------------------------------------------------------------------------

TEST(StereoSoftLimit, BendsAboveTheKneeAndWritesNothingNonFinite) {
  KivFpuGuard guard;
  struct Case {
    float in, out;
  };
  // Values up to 0.7 pass unchanged; above that the curve bends towards 1 and keeps the sign, so
  // 1.0 gives 0.873438 and even 1e30 only 1.0.
  for (const Case& c : {Case{0.5f, 0.5f}, Case{0.7f, 0.7f}, Case{1.0f, 0.873438f},
                        Case{2.0f, 0.979461f}, Case{-2.0f, -0.979461f}, Case{-0.7f, -0.7f},
                        Case{1e30f, 1.0f}, Case{1e-10f, 0}, Case{-1e-9f, 0}})
    EXPECT_NEAR(stereo_soft_limit(c.in), c.out, 1e-6) << c.in;
  // The tolerance of 1e-6 above would accept 1e-10 itself, so this exact comparison is what proves
  // that tiny values become zero.
  EXPECT_EQ(stereo_soft_limit(1e-10f), 0.0f);
  for (float bad : {NAN, INFINITY, -INFINITY}) EXPECT_EQ(stereo_soft_limit(bad), 0.0f) << bad;
}

struct HostBuffers {
  // The fill of -5 lies outside what the limiter gives, so a sample the module failed to write
  // stands out.
  explicit HostBuffers(int frames) : left(frames, -5.0f), right(frames, -5.0f) {}
  // The module writes into these vectors in later renders, so the object must outlive them and the
  // vectors must not be resized after attaching.
  void attach(t_module* module) {
    pointers[0] = left.data();
    pointers[1] = right.data();
    const t_control_args args = control_args_object(pointers);
    EXPECT_EQ(module->slots.control(module, control_audio_output, &args), 1);
  }
  std::vector<float> left, right;
  float* pointers[2];
};

TEST(StereoAudioOut, FillsTheHostBlockAcrossSubBlocks) {
  KivFpuGuard guard;
  ModuleRunner runner(stereo_audio_out_create("44100 1024 Stereo_Out"));
  t_module* out = runner.module();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->slots.query(out, control_audio_output), 1);
  EXPECT_EQ(out->slots.query(out, control_audio_input), 0);
  runner.render({{0.25f}}, 100);  // no buffers yet: nothing is written anywhere

  HostBuffers host(2500);
  host.attach(out);
  std::vector<float> left(2500), right(2500);
  for (int i = 0; i < 2500; ++i) {
    // The ramp repeats every 500 samples, which does not divide 1024: sample 1024 must be 0.024,
    // not the 0 of sample 0. A sub-block written to the wrong place therefore shows.
    left[i] = 0.001f * static_cast<float>(i % 500);
    right[i] = i == 7 ? NAN : -0.5f;
  }
  runner.render({left, right}, 2500, 1024);  // 1024 + 1024 + 452
  for (int i = 0; i < 2500; ++i) {
    ASSERT_EQ(host.left[i], stereo_soft_limit(left[i])) << i;
    ASSERT_EQ(host.right[i], i == 7 ? 0.0f : -0.5f) << i;
  }
}

TEST(StereoAudioOut, SwitchedOffWritesSilenceAndReportsTheMirror) {
  KivFpuGuard guard;
  ModuleRunner runner(stereo_audio_out_create("44100 1024 Stereo_Out"));
  t_module* out = runner.module();
  CollectingWriter writer;
  PublishTo(out, &writer, 626);
  SendInt(out, stereo_audio_out_on, 0);
  ASSERT_EQ(writer.posted.size(), 1u);
  EXPECT_EQ(writer.posted[0].parameter_id, stereo_audio_out_on_mirror);
  EXPECT_EQ(writer.posted[0].value, 0);
  t_message reply{};
  EXPECT_EQ(out->slots.get_parameter(out, stereo_audio_out_on_mirror, &reply), 0);
  EXPECT_EQ(reply.value, 0);
  // A return of 0 means answered; 3 is no parameter the module answers, so it gives 1.
  EXPECT_EQ(out->slots.get_parameter(out, 3, &reply), 1);

  HostBuffers host(300);
  host.attach(out);
  runner.render({std::vector<float>(300, 0.5f), std::vector<float>(300, 0.5f)}, 300);
  // Switched off, the module still has to overwrite the host's old content; leaving the buffers
  // alone would keep the -5.
  EXPECT_EQ(host.left, std::vector<float>(300, 0.0f));
  EXPECT_EQ(host.right, std::vector<float>(300, 0.0f));
  SendFloat(out, stereo_audio_out_on, 1.0f);
  EXPECT_EQ(writer.posted.back().value, 1);
}

// --- Volume -------------------------------------------------------------------------------------

t_volume* Volume(ModuleRunner& runner) { return static_cast<t_volume*>(runner.module()); }

TEST(Volume, ReadsBothHeaderForms) {
  // The number before the name is optional and does not alter the amplitude of 0.5.
  for (const char* header : {"44100 1024 0.5 3 Volume", "44100 1024 0.5 Volume"}) {
    ModuleRunner runner(volume_create(header));
    ASSERT_NE(runner.module(), nullptr) << header;
    EXPECT_STREQ(runner.module()->instance_name, "Volume");
    EXPECT_EQ(Volume(runner)->amplitude.GetValue(), 0.5f);
    EXPECT_EQ(Volume(runner)->gain.current, 0.5f);
  }
  EXPECT_EQ(volume_create("44100 1024 Volume"), nullptr);
  // The amplitude itself cannot be left out, as the refused header shows, and 7 is cut to 2.0.
  ModuleRunner loud(volume_create("44100 1024 7 Volume"));
  EXPECT_EQ(Volume(loud)->amplitude.GetValue(), 2.0f);
}

TEST(Volume, GlidesMessagesOverFourThousandSamplesAndJumpsFromState) {
  KivFpuGuard guard;
  ModuleRunner runner(volume_create("44100 1024 0.5 Volume"));
  const float position = Volume(runner)->amplitude.GetPositionFloat();
  SendFloat(runner.module(), volume_amplitude, position);
  EXPECT_EQ(Volume(runner)->gain.remaining, 0) << "the same position starts no glide";

  SendFloat(runner.module(), volume_amplitude, 127);
  std::vector<float> out = runner.render_mono(std::vector<float>(4000, 1.0f));
  // The glide is linear and takes its first step on the first sample: 1.5 / 4000 = 0.000375 per
  // sample gives 0.500375 here and reaches 2.0 at index 3999.
  EXPECT_NEAR(out[0], 0.5f + 1.5f / 4000, 1e-6);
  EXPECT_LT(out[3998], 2.0f);
  EXPECT_NEAR(out[3999], 2.0f, 1e-6);

  // Reading state sets the gain at once, so the very next sample is already at 0.25.
  ReadState(runner.module(), "amplitude 0.25");
  EXPECT_NEAR(runner.render_mono({1.0f})[0], 0.25f, 1e-6);
}

TEST(Volume, UnityMessageGlidesToOneAndKeepsTheAmplitude) {
  KivFpuGuard guard;
  ModuleRunner runner(volume_create("44100 1024 0.5 Volume"));
  CollectingWriter writer;
  PublishTo(runner.module(), &writer);
  // Only the gain moves to 1; the parameter stays at 0.5, and its unchanged position is posted
  // under the amplitude's id.
  SendInt(runner.module(), volume_unity, 1);
  EXPECT_EQ(Volume(runner)->amplitude.GetValue(), 0.5f);
  ASSERT_EQ(writer.posted.size(), 1u);
  EXPECT_EQ(writer.posted[0].parameter_id, volume_amplitude);
  EXPECT_EQ(writer.posted[0].value, Volume(runner)->amplitude.GetPosition());
  const std::vector<float> out = runner.render_mono(std::vector<float>(4001, 1.0f));
  EXPECT_NEAR(out[3999], 1.0f, 1e-6);
  runner.module()->slots.reset(runner.module());
  EXPECT_EQ(Volume(runner)->gain.remaining, 0);
}

// --- Level meter ---------------------------------------------------------------------------------

struct MeterReports {
  std::vector<int> segments = std::vector<int>(kLevelSegmentCount, 0);
  int level = 0, overload = 0, peak = 0;
  int lit() const {
    int count = 0;
    for (int s : segments) count += s;
    return count;
  }
  // Values persist between calls, so a segment that was lit goes dark only if a later message sets
  // it to 0.
  void apply(const std::vector<t_message>& posted) {
    for (const t_message& m : posted) {
      if (m.parameter_id >= 1 && m.parameter_id <= kLevelSegmentCount)
        segments[m.parameter_id - 1] = static_cast<int>(m.value);
      if (m.parameter_id == level_level) level = static_cast<int>(m.value);
      if (m.parameter_id == level_overload) overload = static_cast<int>(m.value);
      if (m.parameter_id == level_peak) peak = static_cast<int>(m.value);
    }
  }
};

TEST(Level, AFullScaleSineLightsFourteenSegmentsAndThePeakDot) {
  KivFpuGuard guard;
  ModuleRunner runner(level_create("44100 1024 Left_Level"));
  CollectingWriter writer;
  PublishTo(runner.module(), &writer);
  runner.render({render_sine(1000, kRate, 2 * kRate)}, 2 * kRate, 512);
  MeterReports reports;
  reports.apply(writer.posted);
  const auto* meter = static_cast<t_level*>(runner.module());
  // 4 / pi is about 1.273, twice the mean absolute value of a full-scale sine.
  EXPECT_NEAR(meter->envelope, 4 / kSignalPi, 0.05);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(reports.segments[i], 1) << i;
  EXPECT_EQ(reports.segments[14], 1) << "the peak dot";
  EXPECT_EQ(reports.level, 127);
  EXPECT_EQ(reports.overload, 1);

  // Silence lets everything fall back.
  writer.posted.clear();
  runner.render({}, 20 * kRate, 1024);
  reports.apply(writer.posted);
  EXPECT_EQ(reports.lit(), 0);
  EXPECT_EQ(reports.level, 0);
  EXPECT_EQ(reports.overload, 0);
}

TEST(Level, UpdatesTheBarEvery1059SamplesWhateverTheBlocks) {
  KivFpuGuard guard;
  ModuleRunner runner(level_create("44100 1024 Signal_Led"));
  CollectingWriter writer;
  PublishTo(runner.module(), &writer);
  const std::vector<float> loud(3000, 1.0f);
  auto segment_posts = [&] {
    int count = 0;
    for (const t_message& m : writer.posted) count += m.parameter_id == 1 ? 1 : 0;
    return count;
  };
  // Ten blocks of 100 and one of 58 bring 1058 samples without an update, so the meter's count has
  // to run on across blocks.
  runner.render({loud}, 1058, 100);
  EXPECT_EQ(segment_posts(), 0);
  runner.render({loud}, 1, 1);
  EXPECT_EQ(segment_posts(), 1) << "the 1059th sample updates the bar";
  const auto* meter = static_cast<const t_level*>(runner.module());
  EXPECT_EQ(meter->countdown, kLevelBarPeriod - 2);
}

TEST(Level, APrivateMeterDoesNothingAndAStateReadClearsTheWindow) {
  KivFpuGuard guard;
  ModuleRunner runner(level_create("44100 1024 Right_Level"));
  CollectingWriter writer;
  // Only the notifier is set, since PublishTo would also make the module public. While private,
  // the meter leaves even its envelope at 0.
  runner.module()->notifier = &writer;
  runner.render({std::vector<float>(5000, 1.0f)}, 5000);
  EXPECT_TRUE(writer.posted.empty());
  EXPECT_EQ(static_cast<t_level*>(runner.module())->envelope, 0.0f);

  module_set_public(runner.module(), 1);
  // The text starts inside the module's block. The nested braces have to be skipped as a pair, or
  // reading would stop at the inner closing brace and not leave "next" as the following word.
  std::istringstream block("anything 1\n  nested block {\n x 1\n }\n}\nnext");
  runner.module()->slots.read_state(runner.module(), block);
  std::string rest;
  block >> rest;
  EXPECT_EQ(rest, "next");
  ASSERT_EQ(writer.posted.size(), 3u);
  EXPECT_EQ(writer.posted[0].parameter_id, level_overload);
  EXPECT_EQ(writer.posted[1].parameter_id, level_level);
  EXPECT_EQ(writer.posted[2].parameter_id, level_peak);
  for (const t_message& m : writer.posted) EXPECT_EQ(m.value, 0);
  EXPECT_EQ(WriteState(runner.module()), "");
}

TEST(Level, ReportsThroughTheGuiChannelWithoutAllocating) {
  KivFpuGuard guard;
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader reader(&writer);
  ModuleRunner runner(level_create("44100 1024 Left_Level"));
  PublishTo(runner.module(), &writer, 625);
  float* input = runner.input(1);
  const std::vector<float> sine = render_sine(440, kRate, ModuleRunner::kBlock);
  std::copy(sine.begin(), sine.end(), input);
  // The input is filled before the count is taken, so the loop measures process and its posting
  // alone.
  const size_t before = allocation_count();
  for (int block = 0; block < 40; ++block) runner.process(ModuleRunner::kBlock);
  EXPECT_EQ(allocation_count(), before);
  t_message message;
  int popped = 0;
  while (reader.Pop(&message)) {
    EXPECT_EQ(message.module_id, 625);
    ++popped;
  }
  // More than ten messages show that the meter did report during the loop; a silent meter would
  // pass the allocation check without proving anything.
  EXPECT_GT(popped, 10);
}

}  // namespace
