// The standalone application switching its output between the program's three kinds of port
// while a note plays: the test ASIO driver (registered in the prefix), Wine's DirectSound over
// a null ALSA device, and the silent output. Each port renders the same instrument in turn; the
// note still ends when it is released, and the choice is saved.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hosts/standalone/ports/port_system.h"
#include "kiv/services/audio_port_mgr_registry.h"
#include "tests/hosts/standalone/asio_test_driver/asio_test_rig.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/support/scripted_interaction.h"

namespace {

// The loudest sample of the ASIO driver's last switch on the left output.
float AsioPeak(TestAsioControl& driver) {
  std::vector<uint8_t> bytes(1 << 16);
  bytes.resize(static_cast<size_t>(driver.CopyOutput(0, bytes.data(), 1 << 16)));
  float peak = 0.0f;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    float sample;
    std::memcpy(&sample, &bytes[i], 4);
    peak = std::max(peak, std::fabs(sample));
  }
  return peak;
}

// The loudest sample over a number of switches.
float AsioPeakOver(TestAsioControl& driver, int switches) {
  float peak = 0.0f;
  for (int i = 0; i < switches; ++i) {
    EXPECT_TRUE(driver.RunSwitches(1));
    peak = std::max(peak, AsioPeak(driver));
  }
  return peak;
}

int FindPort(AudioPortManager& manager, int system) {
  for (int index = 0; index < manager.GetOutputPortCount(); ++index) {
    if (manager.GetOutputPortSystemId(index) == system) return index;
  }
  return -1;
}

void PlayBlocks(TestStandalone& application, long blocks) {
  const long until = application.GetScriptBlock() + blocks;
  if (!application.WaitForScriptBlock(until)) {
    ADD_FAILURE() << "the output played to block " << application.GetScriptBlock() << " of "
                  << until << " in a minute";
    std::fflush(stdout);
  }
}

TEST(StandalonePorts, SwitchingBetweenAsioDirectSoundAndNoneWhileANotePlays) {
  AsioTestRig rig;
  TestAsioSettings settings;
  settings.preferred_size = 512;
  rig.Configure(settings);
  StandaloneTestRegistry registry;
  ScriptedInteraction boxes;
  TestStandalone application;
  ASSERT_TRUE(application.StartApplication());
  AudioPortManager& manager = application.GetAudioPortManager();
  const int asio = FindPort(manager, kAudioSystemAsio);
  const int direct_sound = FindPort(manager, kAudioSystemDirectSound);
  const int none = FindPort(manager, kAudioSystemNone);
  ASSERT_GE(asio, 0);
  ASSERT_GE(direct_sound, 0) << "is HOME's .asoundrc there?";
  ASSERT_GE(none, 0);
  // No saved choice: the first port that opens, the ASIO pair, plays.
  ASSERT_EQ(manager.GetOutputPortIndex(), asio);

  // The driver renders only when told, so the script changes between its switches.
  application.Play({{0, {0x90, 60, 110}}}, -1, nullptr, t_message{});
  const float sounding = AsioPeakOver(rig.Control(), 40);
  EXPECT_GT(sounding, 0.01f);

  for (int port : {direct_sound, none, direct_sound, none}) {
    ASSERT_TRUE(manager.OpenOutputPort(port, true));
    PlayBlocks(application, 40);
  }
  EXPECT_EQ(rig.Control().GetCount(kTestAsioLiveObjects), 0) << "the ASIO driver was let go";
  ASSERT_TRUE(manager.OpenOutputPort(asio, true));
  EXPECT_GT(AsioPeakOver(rig.Control(), 4), 0.0f) << "the note still sounds";

  application.Hold();
  application.Play({{0, {0x80, 60, 0}}}, -1, nullptr, t_message{});
  AsioPeakOver(rig.Control(), 8 * 44100 / 512);
  EXPECT_LT(AsioPeakOver(rig.Control(), 20), 0.001f) << "the released note died away";

  std::string saved;
  ASSERT_TRUE(AudioPortMgrRegistry::GetAudioDefault(saved));
  EXPECT_EQ(saved, "ASIO Out 1");
  EXPECT_TRUE(manager.IsCurrentPortSaved());
  EXPECT_TRUE(boxes.boxes.empty());
  application.Shutdown();
  EXPECT_EQ(rig.Control().GetCount(kTestAsioLiveObjects), 0);
}

}  // namespace
