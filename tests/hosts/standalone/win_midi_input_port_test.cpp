// Windows MIDI input as Wine has it: no devices, so opening fails as it does on a machine
// without MIDI; the driver's callback is played through its seam with real MIM_DATA words.

#include "hosts/standalone/ports/win_midi_input_port.h"

#include <windows.h>
#include <mmsystem.h>

#include <gtest/gtest.h>

#include <vector>

#include "vek/audio_port_manager/midi_input_port_manager.h"
#include "vek/audio_port_manager/port_factory.h"

namespace {

TEST(WinMidiSystem, ListsTheSystemsDevicesAndOpensNoneThatIsMissing) {
  WinMidiSystem system;
  EXPECT_EQ(system.GetName(), "Win");
  EXPECT_EQ(system.GetDescription(), "Windows MIDI");
  EXPECT_TRUE(system.Open(nullptr));
  const int count = system.GetDeviceCount();
  EXPECT_EQ(count, static_cast<int>(midiInGetNumDevs()));
  int id = -1;
  EXPECT_FALSE(system.GetDeviceId(count, id)) << "no device beyond the count";
  EXPECT_FALSE(system.GetDeviceId(-1, id));
  std::string name;
  EXPECT_FALSE(system.GetDeviceName(count + 5, name));
  if (count > 0) {
    ASSERT_TRUE(system.GetDeviceId(0, id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(system.GetDeviceName(0, name));
  }
  std::string saved;
  ASSERT_TRUE(system.FormatDeviceId(2, saved));
  EXPECT_EQ("#0 #" + saved + " ", "#0 #2 ") << "the saved list form of devices 0 and 2";

  std::unique_ptr<CMidiInputPort> port(system.CreatePort());
  ASSERT_NE(dynamic_cast<CWinMidiInputPort*>(port.get()), nullptr);
  EXPECT_FALSE(port->Init(count + 3, nullptr, nullptr, nullptr)) << "no such device";
  EXPECT_EQ(port->Close(), 0) << "a port that never opened";
}

// The manager's queue seen through its block dispatch.
class CallbackSeam : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(manager.Init(&factory, &CallbackSeam::Collect, this));
    // The port as a successful open leaves it, without a device to open.
    port.CMidiInputPort::Init(0, &CallbackSeam::Collect, this, &manager);
  }
  void TearDown() override { manager.Shutdown(); }

  static bool Collect(MidiPortNotify* notify, void* user) {
    static_cast<CallbackSeam*>(user)->notified.push_back(*notify);
    return true;
  }
  void Driver(UINT message, DWORD_PTR word) {
    CWinMidiInputPort::MidiInProc(nullptr, message, port.GetCallbackInstance(), word, 0);
  }

  CPortFactory factory;
  CMidiInputPortManager manager;
  CWinMidiInputPort port;
  std::vector<MidiPortNotify> notified;
};

TEST_F(CallbackSeam, ShortDataReachesTheQueueForTheNextBlock) {
  Driver(MIM_DATA, 0x00643C90);  // note on C4, velocity 100
  Driver(MIM_DATA, 0x000000FE);  // active sensing: never queued
  Driver(MIM_DATA, 0x000000F8);  // one clock, a single byte
  Driver(MIM_DATA, 0x000003C0);  // program change 4
  Driver(MIM_LONGDATA, 0x00643E90);
  Driver(MIM_ERROR, 0x00643E90);
  Driver(MIM_OPEN, 0);
  EXPECT_EQ(manager.ProcessEvents(0, 256), 1) << "the note alone reaches the synth";
  ASSERT_EQ(notified.size(), 2u);
  EXPECT_EQ(notified[0].type, kMidiNotifyProgramChange);
  EXPECT_EQ(notified[0].value2, 3);
  EXPECT_EQ(notified[1].type, kMidiNotifyClock);
  EXPECT_EQ(notified[1].value1, 1);
  manager.ClearBlockEvents();
  EXPECT_EQ(manager.ProcessEvents(0, 256), 0) << "the long data and the error were not queued";
}

}  // namespace
