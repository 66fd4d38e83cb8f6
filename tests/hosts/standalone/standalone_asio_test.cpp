// The standalone application on the test ASIO driver, as a user meets it who changes the rate in
// the driver's own panel or switches outputs: whatever the driver asks, in whatever order and
// timer period, the output plays again, and the synth is built for the rate the output plays at.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "hosts/standalone/ports/asio/asio_audio_output_port.h"
#include "hosts/standalone/ports/port_system.h"
#include "modular/synth.h"
#include "tests/hosts/standalone/asio_test_driver/asio_test_rig.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/support/pitch_estimator.h"
#include "tests/support/scripted_interaction.h"
#include "vek/synth_document.h"

namespace {

constexpr int kBufferFrames = 512;
constexpr uint8_t kA4 = 69;

class StandaloneAsio : public testing::Test {
 public:
  void SetUp() override {
    Configure(44100.0);
    ASSERT_TRUE(application.StartApplication());
    ASSERT_EQ(Manager().GetOutputPortSystemId(Manager().GetOutputPortIndex()), kAudioSystemAsio);
  }
  void TearDown() override {
    application.Shutdown();
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  }

  // The rate the driver has from now on (a driver made again reads it).
  void Configure(double rate) {
    TestAsioSettings settings;
    settings.preferred_size = kBufferFrames;
    settings.sample_rate = rate;
    rig.Configure(settings);
  }
  AudioPortManager& Manager() { return application.GetAudioPortManager(); }
  CAsioAudioOutputPort* Port() {
    return dynamic_cast<CAsioAudioOutputPort*>(Manager().GetOutputPort());
  }
  TestAsioControl& Driver() { return rig.Control(); }
  // One period of the port's timer: the driver's requests go to the application.
  void TimerPeriod() {
    ASSERT_NE(Port(), nullptr);
    Port()->Tick();
  }
  // Blocks the application rendered during that many buffer switches.
  long BlocksOver(int switches) {
    const long before = application.GetScriptBlock();
    EXPECT_TRUE(Driver().RunSwitches(switches));
    return application.GetScriptBlock() - before;
  }
  // The left channel of the driver's buffers over that many switches.
  std::vector<float> Record(int switches) {
    std::vector<float> samples;
    std::vector<uint8_t> bytes(kBufferFrames * 4);
    for (int i = 0; i < switches; ++i) {
      EXPECT_TRUE(Driver().RunSwitches(1));
      const int copied = Driver().CopyOutput(0, bytes.data(), static_cast<int>(bytes.size()));
      for (int at = 0; at + 4 <= copied; at += 4) {
        float sample;
        std::memcpy(&sample, &bytes[static_cast<size_t>(at)], 4);
        samples.push_back(sample);
      }
    }
    return samples;
  }
  // The pitch of A4 as the output plays it at the driver's rate.
  double PlayedPitch(double rate) {
    application.Play({{0, {0x90, kA4, 100}}}, -1, nullptr, t_message{});
    const int second = static_cast<int>(rate) / kBufferFrames;
    Record(second / 4);  // past the attack
    const std::vector<float> tone = Record(second);
    application.Play({{0, {0x80, kA4, 0}}}, -1, nullptr, t_message{});
    Record(second);
    const PitchEstimate pitch = estimate_pitch(tone.data(), tone.size(), rate, 440.0);
    EXPECT_GT(pitch.correlation, 0.9);
    return pitch.frequency;
  }
  // The documents and the synth are built for the rate.
  void ExpectBuiltFor(int rate, const char* after) {
    for (SynthDocument* document : application.GetDocuments()) {
      EXPECT_EQ(document->GetSampleRate(), rate) << after;
    }
    SynthDocument* current = application.GetCurrentDocument();
    ASSERT_NE(current, nullptr);
    ASSERT_NE(current->GetSynth(), nullptr);
    EXPECT_EQ(current->GetSynth()->GetSampleRate(), rate) << after;
  }

  AsioTestRig rig;
  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  TestStandalone application;
};

TEST_F(StandaloneAsio, AfterAnySequenceOfRequestsTheOutputPlaysAgainAtTheDriversRate) {
  const double reference = PlayedPitch(44100.0);
  ASSERT_GT(reference, 400.0);

  const struct Case {
    const char* name;
    double rate;
    std::function<void(StandaloneAsio&)> requests;
  } cases[] = {
      {"a new rate and a reset within one timer period", 48000.0,
       [](StandaloneAsio& t) {
         t.Driver().SendRateChange(48000.0);
         t.Driver().SendMessage(kAsioResetRequest, 0);
         t.TimerPeriod();
       }},
      {"a reset alone, the rate changed in the panel", 96000.0,
       [](StandaloneAsio& t) {
         t.Driver().SendMessage(kAsioResetRequest, 0);
         t.TimerPeriod();
       }},
      {"two resets in two periods, then a new rate, answered together", 44100.0,
       [](StandaloneAsio& t) {
         t.Driver().SendMessage(kAsioResetRequest, 0);
         t.TimerPeriod();
         t.Driver().SendMessage(kAsioResetRequest, 0);
         t.TimerPeriod();
         t.Driver().SendRateChange(44100.0);
         t.TimerPeriod();
       }},
      {"a new rate, then a reset in the next period", 48000.0,
       [](StandaloneAsio& t) {
         t.Driver().SendRateChange(48000.0);
         t.TimerPeriod();
         t.Driver().SendMessage(kAsioResetRequest, 0);
         t.TimerPeriod();
       }},
      {"rates no output plays at, reported by a faulty driver", 48000.0,
       [](StandaloneAsio& t) {
         for (double rate : {-48000.0, std::nan(""), 1e12}) {
           t.Driver().SendRateChange(rate);
           t.TimerPeriod();
         }
       }},
  };
  for (const Case& c : cases) {
    Configure(c.rate);
    c.requests(*this);
    application.OnTimer();  // the main window's timer answers them
    ASSERT_NE(Port(), nullptr) << c.name;
    EXPECT_EQ(Port()->GetPendingRequestCount(), 0) << c.name;
    EXPECT_EQ(Manager().GetOutputProperties()->GetSampleRate(), static_cast<int>(c.rate));
    EXPECT_EQ(BlocksOver(4), 4) << c.name << ": the output plays again";
    ExpectBuiltFor(static_cast<int>(c.rate), c.name);
  }
  EXPECT_NEAR(cents_between(PlayedPitch(48000.0), reference), 0.0, 5.0)
      << "the note sounds at its pitch at the new rate";
}

TEST_F(StandaloneAsio, SwitchingOutputsBuildsTheSynthForTheOutputsRate) {
  int none = -1;
  for (int index = 0; index < Manager().GetOutputPortCount(); ++index) {
    if (Manager().GetOutputPortSystemId(index) == kAudioSystemNone) none = index;
  }
  ASSERT_GE(none, 0);
  const int asio = Manager().GetOutputPortIndex();
  // The driver's rate changed while the program did not use it.
  ASSERT_TRUE(Manager().OpenOutputPort(none, true));
  Configure(48000.0);
  ASSERT_TRUE(Manager().OpenOutputPort(asio, true));
  application.OnTimer();
  ExpectBuiltFor(48000, "the switch to ASIO at 48 kHz");
  ASSERT_TRUE(Manager().OpenOutputPort(none, true));
  application.OnTimer();
  ExpectBuiltFor(44100, "the switch to the silent output");
}

}  // namespace
