// The ASIO output against the test driver: listing, conversion of every sample type, playing at
// 44.1 and 96 kHz, the driver's requests reaching the application, failures at each step of
// opening, and callbacks that come after the port closed. In the Windows build the driver is a
// COM server registered in the Wine prefix and found through the registry.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/standalone/ports/asio/asio_audio_output_port.h"
#include "hosts/standalone/ports/asio/asio_sample_convert.h"
#include "hosts/standalone/ports/port_system.h"
#include "hosts/standalone/ports/standalone_port_factory.h"
#include "tests/hosts/standalone/asio_test_driver/asio_test_rig.h"
#include "tests/support/scripted_interaction.h"
#include "vek/audio_port_manager/audio_port_manager.h"
#include "vek/audio_port_manager/port_factory.h"

namespace {

// Renders 0.5 on the left and -0.25 on the right, and records the block sizes asked for.
struct Constant {
  // Guards frames only; calls is atomic, so tests read it without the lock.
  std::mutex lock;
  std::vector<int> frames;
  std::atomic<int> calls{0};

  // Static so that it fits the port's callback type; the Constant comes back through user. It
  // writes both channels without a null check, so it needs a stereo output. The two values differ
  // in sign and size, which shows up swapped channels.
  static int Render(intptr_t, int frame_count, float** outputs, void* user) {
    auto* constant = static_cast<Constant*>(user);
    for (int i = 0; i < frame_count; ++i) {
      outputs[0][i] = 0.5f;
      outputs[1][i] = -0.25f;
    }
    std::lock_guard<std::mutex> hold(constant->lock);
    constant->frames.push_back(frame_count);
    constant->calls.fetch_add(1);
    return 1;
  }
};

// What the driver holds for one channel, cut to the byte count CopyOutput returns. The room of
// 65536 bytes covers the largest case here, 256 frames of 8 bytes or 5000 frames of 2. A channel
// without buffers gives an empty vector.
std::vector<uint8_t> Output(TestAsioControl& driver, int channel) {
  std::vector<uint8_t> bytes(1 << 16);
  bytes.resize(static_cast<size_t>(driver.CopyOutput(channel, bytes.data(), 1 << 16)));
  return bytes;
}

// The bytes one sample of the type takes for the value.
std::vector<uint8_t> Converted(int32_t type, float value) {
  // The size comes from asio_sample_bytes, so the vector also shows the padding bytes of the types
  // that keep fewer bits in 32.
  std::vector<uint8_t> bytes(static_cast<size_t>(asio_sample_bytes(type)));
  asio_convert(type, &value, 1, bytes.data());
  return bytes;
}

TEST(AsioConversion, EveryTypeAsTheDriverExpectsIt) {
  struct Case {
    int32_t type;
    float input;
    std::vector<uint8_t> expected;
  };
  // Values scale by the largest positive number of the type: -0.5 * 32767 = -16383.5, cut to
  // -16383, which is 0xC001 and lies as 01 C0 in an Lsb type. So -1.0 gives -8388607 in 24 bits,
  // one above the lowest value, while inputs below full scale, such as -3.0, stop at the lowest
  // value itself. The narrow types in 32 bits are sign-extended: -1.0 in 20 bits is -524287, or
  // 0xFFF80001.
  const Case cases[] = {
      {kAsioInt16Lsb, 1.0f, {0xFF, 0x7F}},
      {kAsioInt16Lsb, -0.5f, {0x01, 0xC0}},  // -16383: truncated toward zero
      {kAsioInt16Lsb, 1.5f, {0xFF, 0x7F}},   // kept at full scale
      {kAsioInt16Lsb, -3.0f, {0x00, 0x80}},
      {kAsioInt16Msb, -0.5f, {0xC0, 0x01}},
      {kAsioInt24Lsb, 0.5f, {0xFF, 0xFF, 0x3F}},  // 4194303
      {kAsioInt24Lsb, -1.0f, {0x01, 0x00, 0x80}},
      {kAsioInt24Msb, 0.5f, {0x3F, 0xFF, 0xFF}},
      {kAsioInt32Lsb, 0.5f, {0xFF, 0xFF, 0xFF, 0x3F}},
      {kAsioInt32Lsb, 2.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {kAsioInt32Lsb, -2.0f, {0x00, 0x00, 0x00, 0x80}},
      {kAsioInt32Msb, 0.5f, {0x3F, 0xFF, 0xFF, 0xFF}},
      {kAsioFloat32Lsb, 0.5f, {0x00, 0x00, 0x00, 0x3F}},
      {kAsioFloat32Msb, 0.5f, {0x3F, 0x00, 0x00, 0x00}},
      {kAsioFloat64Lsb, -0.25f, {0, 0, 0, 0, 0, 0, 0xD0, 0xBF}},
      {kAsioFloat64Msb, -0.25f, {0xBF, 0xD0, 0, 0, 0, 0, 0, 0}},
      {kAsioInt32Lsb16, 1.0f, {0xFF, 0x7F, 0x00, 0x00}},
      {kAsioInt32Lsb16, -2.0f, {0x00, 0x80, 0xFF, 0xFF}},
      {kAsioInt32Msb16, -0.5f, {0xFF, 0xFF, 0xC0, 0x01}},
      {kAsioInt32Lsb18, 1.0f, {0xFF, 0xFF, 0x01, 0x00}},
      {kAsioInt32Msb18, 1.0f, {0x00, 0x01, 0xFF, 0xFF}},
      {kAsioInt32Lsb20, -1.0f, {0x01, 0x00, 0xF8, 0xFF}},
      {kAsioInt32Msb20, 1.0f, {0x00, 0x07, 0xFF, 0xFF}},
      {kAsioInt32Lsb24, 0.5f, {0xFF, 0xFF, 0x3F, 0x00}},
      {kAsioInt32Msb24, 0.5f, {0x00, 0x3F, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Converted(c.type, c.input), c.expected) << "type " << c.type << ", " << c.input;
  }
  // For a type the converter does not know it must return false and leave the destination as it
  // was, and the size must be 0, so a caller can tell before it allocates.
  uint8_t untouched[4] = {1, 2, 3, 4};
  const float sample = 0.5f;
  for (int32_t other : {5, 12, 21, 28, 40}) {
    EXPECT_FALSE(asio_convert(other, &sample, 1, untouched)) << other;
    EXPECT_EQ(asio_sample_bytes(other), 0);
  }
  EXPECT_EQ(untouched[0], 1);
}

TEST(CAsioAudioOutputPort, ListsEveryWholeChannelPairOfTheDriver) {
  AsioTestRig rig;
  TestAsioSettings settings;
  // Six channels make three pairs. Entry 1 is the pair of channels 2 and 3 counted from zero, and
  // its name is that of its first channel, "ASIO Out 3" counted from one.
  settings.outputs = 6;
  rig.Configure(settings);
  CAsioAudioOutputPort probe;
  probe.RefreshDevices();
  ASSERT_EQ(probe.GetDeviceCount(), 3);
  EXPECT_EQ(probe.GetDriverName(1), "Lyrant Test ASIO");
  EXPECT_EQ(probe.GetDeviceName(1), "ASIO Out 3");
  EXPECT_EQ(CAsioAudioOutputPort::Entries()[1].pair, 1);
  EXPECT_EQ(rig.Control().GetCount(kTestAsioLiveObjects), 0) << "listing unloads every driver";

  settings.outputs = 5;  // the fifth channel has no partner
  rig.Configure(settings);
  probe.RefreshDevices();
  EXPECT_EQ(probe.GetDeviceCount(), 2);
}

#ifndef _WIN32
TEST(CAsioAudioOutputPort, DriversThatWrapOtherAudioAreNotListed) {
  // The name with "(copy)" begins like a left-out one yet stays listed, so the filter has to
  // compare whole names and not beginnings.
  AsioTestRig rig({"ASIO DirectX Driver", "ASIO DirectX Driver (copy)", "ASIO Multimedia Driver",
                   "ASIO DirectX Full Duplex Driver"});
  CAsioAudioOutputPort probe;
  probe.RefreshDevices();
  ASSERT_EQ(probe.GetDeviceCount(), 1);
  EXPECT_EQ(probe.GetDriverName(0), "ASIO DirectX Driver (copy)");
}
#endif

TEST(CAsioAudioOutputPort, PlaysEveryTypeAt44100And96000) {
  AsioTestRig rig;
  const int32_t types[] = {kAsioInt16Lsb,   kAsioInt24Lsb,   kAsioInt32Lsb,   kAsioFloat32Lsb,
                           kAsioFloat64Lsb, kAsioInt32Lsb16, kAsioInt32Lsb18, kAsioInt32Lsb20,
                           kAsioInt32Lsb24, kAsioInt16Msb,   kAsioInt24Msb,   kAsioInt32Msb,
                           kAsioFloat32Msb, kAsioFloat64Msb, kAsioInt32Msb16, kAsioInt32Msb18,
                           kAsioInt32Msb20, kAsioInt32Msb24};
  // 18 types at 2 rates make 36 runs, each with a newly configured driver and a new port, so
  // nothing carries over from one type to the next.
  for (double rate : {44100.0, 96000.0}) {
    for (int32_t type : types) {
      TestAsioSettings settings;
      settings.outputs = 4;
      settings.sample_type = type;
      settings.sample_rate = rate;
      settings.preferred_size = 256;
      rig.Configure(settings);
      // Declared before the port so that it is destroyed after it: the port calls Render with this
      // address for as long as it is open.
      Constant constant;
      CAsioAudioOutputPort port;
      port.RefreshDevices();
      ASSERT_EQ(port.GetDeviceCount(), 2);
      // The second pair: channels 2 and 3.
      ASSERT_TRUE(port.Init(1, nullptr, nullptr, &Constant::Render, &constant, nullptr));
      EXPECT_EQ(port.GetProperties()->GetSampleRate(), static_cast<int>(rate));
      EXPECT_EQ(port.GetProperties()->GetBufferSize(), 256);
      // The driver is stepped by hand, so exactly three buffers are rendered before the output is
      // read.
      ASSERT_TRUE(rig.Control().RunSwitches(3));
      const std::vector<uint8_t> left = Output(rig.Control(), 2);
      const std::vector<uint8_t> right = Output(rig.Control(), 3);
      const size_t width = static_cast<size_t>(asio_sample_bytes(type));
      // One buffer's worth, although three were played: the copy holds a single buffer of 256
      // frames.
      ASSERT_EQ(left.size(), 256 * width);
      // The first and the last frame are enough to show a wrong start, a wrong step between
      // samples or a conversion that ends early. The expected bytes come from the same converter,
      // whose own results AsioConversion checks against fixed bytes.
      for (size_t frame : {size_t{0}, size_t{255}}) {
        EXPECT_EQ(std::vector<uint8_t>(left.begin() + frame * width,
                                       left.begin() + (frame + 1) * width),
                  Converted(type, 0.5f))
            << "type " << type;
        EXPECT_EQ(std::vector<uint8_t>(right.begin() + frame * width,
                                       right.begin() + (frame + 1) * width),
                  Converted(type, -0.25f))
            << "type " << type;
      }
      EXPECT_TRUE(Output(rig.Control(), 0).empty()) << "no buffers for the other pair";
      EXPECT_EQ(rig.Control().GetCount(kTestAsioLastBufferCount), 2);
      EXPECT_EQ(rig.Control().GetCount(kTestAsioOutputReady), 1 + 3)
          << "asked once while opening, then after each switch";
      port.Close();
      EXPECT_EQ(rig.Control().GetCount(kTestAsioLiveObjects), 0);
    }
  }
}

TEST(CAsioAudioOutputPort, ALargeBufferRendersInChunksOf4096) {
  AsioTestRig rig;
  TestAsioSettings settings;
  settings.preferred_size = 5000;
  settings.sample_type = kAsioInt16Lsb;
  // A driver that cannot tell its rate does not stop the port from opening: it warns once and goes
  // on at 44100.
  settings.sample_rate_fails = true;
  rig.Configure(settings);
  ScriptedInteraction boxes;
  Constant constant;
  CAsioAudioOutputPort port;
  port.RefreshDevices();
  ASSERT_TRUE(port.Init(0, nullptr, nullptr, &Constant::Render, &constant, nullptr));
  EXPECT_EQ(port.GetProperties()->GetSampleRate(), 44100) << "a rate the driver cannot tell";
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                               "Lyrant Test ASIO : sample rate could not be determined. Audio "
                               "output may not work."});
  ASSERT_TRUE(rig.Control().RunSwitches(1));
  {
    // The vector is written by the render callback, so it is read under the same lock; the block
    // ends the lock before the output is examined.
    std::lock_guard<std::mutex> hold(constant.lock);
    EXPECT_EQ(constant.frames, (std::vector<int>{4096, 904}));
  }
  const std::vector<uint8_t> left = Output(rig.Control(), 0);
  ASSERT_EQ(left.size(), 10000u);
  // Frame 4999 is the last of the 5000 and starts at byte 9998. It is frame 903 of the second
  // chunk, so the right bytes here prove that this chunk was written behind the first and not over
  // it. 0.5 * 32767 cut to 16383 is 0x3FFF, low byte first.
  EXPECT_EQ(left[2 * 4999], 0xFF);
  EXPECT_EQ(left[2 * 4999 + 1], 0x3F) << "the last frame written: 16383";
}

// The application's side of the requests: the notifications the port manager delivers.
struct Application {
  std::vector<std::pair<int, intptr_t>> notifications;
  AudioPortManager* manager = nullptr;
  // The request is carried out inside the notification, while DeliverNotifications is still
  // running, so the manager must allow a restart or a rate change from within its own callback.
  // The manager pointer has to be set before the first delivery.
  static int Notify(AudioPortNotify* notify, void* user) {
    auto* application = static_cast<Application*>(user);
    application->notifications.emplace_back(notify->type, notify->value1);
    if (notify->type == kAudioNotifyRestart) application->manager->ApplyRestart();
    if (notify->type == kAudioNotifySampleRate) {
      application->manager->ApplySampleRate(static_cast<int>(notify->value1));
    }
    return 0;
  }
};

// A factory of ASIO ports only.
class AsioFactory : public CPortFactory {
 public:
  CAudioPort* CreateAudioOutputPort(int) override { return new CAsioAudioOutputPort(); }
  // The count depends on the shared driver list, so a RefreshDevices must have run before the
  // manager asks; otherwise the factory offers no port.
  int GetAudioOutputPortCount() override { return CAsioAudioOutputPort::Entries().empty() ? 0 : 1; }
  int GetAudioOutputPortDeviceId(int index) override { return index; }
};

TEST(CAsioAudioOutputPort, ResetAndRateRequestsReachTheApplicationAtTheTimer) {
  AsioTestRig rig;
  rig.Configure(TestAsioSettings());
  // A temporary port is enough for listing: the entries are static and outlast it.
  CAsioAudioOutputPort().RefreshDevices();
  AsioFactory factory;
  Application application;
  AudioPortManager manager;
  application.manager = &manager;
  Constant constant;
  ASSERT_TRUE(manager.Init(&factory, &Application::Notify, &application, &Constant::Render,
                           &constant));
  // The pointer is used again after the restart below, so the test counts on the manager reopening
  // this same port object.
  auto* port = static_cast<CAsioAudioOutputPort*>(manager.GetOutputPort());
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetPeriod(), 1000);
  TestAsioControl& driver = rig.Control();

  struct Answer {
    int32_t selector, value, answer;
  };
  // The answers have to agree with each other: a reset is announced as supported and accepted,
  // while a buffer size change is announced as unsupported and answered 0. The last selector, 99,
  // stands for one the port does not know and gets 0.
  for (const Answer& a : {Answer{kAsioSelectorSupported, kAsioResetRequest, 1},
                          Answer{kAsioSelectorSupported, kAsioBufferSizeChange, 0},
                          Answer{kAsioEngineVersion, 0, 2}, Answer{kAsioResyncRequest, 0, 1},
                          Answer{kAsioLatenciesChanged, 0, 1}, Answer{kAsioSupportsTimeInfo, 0, 1},
                          Answer{kAsioBufferSizeChange, 0, 0}, Answer{kAsioSupportsTimeCode, 0, 0},
                          Answer{99, 0, 0}}) {
    EXPECT_EQ(driver.SendMessage(a.selector, a.value), a.answer) << a.selector << "/" << a.value;
  }

  // Two resets before the tick: one notification; until then the driver is served as before.
  EXPECT_EQ(driver.SendMessage(kAsioResetRequest, 0), 1);
  EXPECT_EQ(driver.SendMessage(kAsioResetRequest, 0), 1);
  ASSERT_TRUE(driver.RunSwitches(1));
  EXPECT_EQ(constant.calls.load(), 1);
  // Delivering before a tick finds nothing, because a request waits in the port and only Tick
  // hands it to the manager. The driver's call itself therefore never restarts anything.
  manager.DeliverNotifications();
  EXPECT_TRUE(application.notifications.empty()) << "nothing before the timer";
  // The first tick passes on both resets as one notification; the second finds none waiting and
  // adds nothing.
  port->Tick();
  port->Tick();
  manager.DeliverNotifications();
  ASSERT_EQ(application.notifications.size(), 1u);
  EXPECT_EQ(application.notifications[0].first, kAudioNotifyRestart);
  EXPECT_EQ(driver.GetCount(kTestAsioInits), 3) << "listed, opened, and opened again";
  ASSERT_TRUE(driver.RunSwitches(1));
  EXPECT_EQ(constant.calls.load(), 2) << "playing again after the restart";

  // A new rate from the driver: the application takes it; the same rate again is no request.
  driver.SendRateChange(44100.0);
  // The port runs at 44100, so the call before this one asks for nothing and this one leaves a
  // single request.
  driver.SendRateChange(96000.0);
  port->Tick();
  manager.DeliverNotifications();
  ASSERT_EQ(application.notifications.size(), 2u);
  EXPECT_EQ(application.notifications[1], std::make_pair(int{kAudioNotifySampleRate}, intptr_t{96000}));
  EXPECT_EQ(manager.GetOutputProperties()->GetSampleRate(), 96000);
  // Taking the new rate must not leave a further request behind, or the next tick would notify the
  // application again.
  EXPECT_EQ(port->GetPendingRequestCount(), 0);
  manager.CloseAll();
  EXPECT_EQ(driver.GetCount(kTestAsioLiveObjects), 0);
}

TEST(CAsioAudioOutputPort, AFailureAtEachStepLeavesNoDriverLoadedAndThePreviousOutputPlays) {
  AsioTestRig rig;
  struct Case {
    int32_t step;
    const char* warning;
  };
  // In the order the steps are reached while opening, so each later case has more to undo. The
  // last three share one message.
  const Case cases[] = {
      {kTestAsioFailCreate, "Load error.\n"},
      {kTestAsioFailInit, "ASIO failed to initialize.\n"},
      {kTestAsioFailChannels, "Lyrant Test ASIO : error getting channel information. Output "
                              "will be disabled."},
      {kTestAsioFailBufferSize, "Lyrant Test ASIO : error getting buffer size. Output will be "
                                "disabled."},
      {kTestAsioFailChannelInfo, "Creation of ASIO output buffers failed.\n"},
      {kTestAsioFailCreateBuffers, "Creation of ASIO output buffers failed.\n"},
      {kTestAsioFailStart, "Creation of ASIO output buffers failed.\n"},
  };
  rig.Configure(TestAsioSettings());
  // Listed while the driver still works, since listing loads it too. The ports in the loop do not
  // refresh and open entry 0 of this list.
  CAsioAudioOutputPort().RefreshDevices();
  for (const Case& c : cases) {
    TestAsioSettings settings;
    settings.fail_at = c.step;
    rig.Configure(settings);
    // Must exist before Init, so that the warning goes to it and can be read back.
    ScriptedInteraction boxes;
    Constant constant;
    CAsioAudioOutputPort port;
    EXPECT_FALSE(port.Init(0, nullptr, nullptr, &Constant::Render, &constant, nullptr));
    // Asserted, because the next line reads the first box.
    ASSERT_FALSE(boxes.boxes.empty()) << c.step;
    EXPECT_EQ(boxes.boxes[0].text, c.warning) << c.step;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetDeviceId(), -1);
    // The context is shared by all ports, so a count or pointer left here would reach into the
    // next case.
    EXPECT_EQ(AsioDriverContext::Get().open_count, 0) << c.step;
    EXPECT_EQ(AsioDriverContext::Get().current_port.load(), nullptr);
    EXPECT_EQ(port.GetEntryCount(), 0) << "no timer left";
    // The driver's own counts show that each stage was taken back: object released, playing
    // stopped, buffers given up.
    EXPECT_EQ(rig.Control().GetCount(kTestAsioLiveObjects), 0) << c.step;
    EXPECT_EQ(rig.Control().GetCount(kTestAsioStarted), 0) << c.step;
    EXPECT_EQ(rig.Control().GetCount(kTestAsioBuffersOut), 0) << c.step;
  }
  // Through the port manager: a choice that fails gives back the silent output that played.
  {
    rig.Configure(TestAsioSettings());
    ScriptedInteraction boxes;
    Constant constant;
    CStandalonePortFactory factory;
    factory.EnumerateAudioPorts();
    // The silent output is the last entry and ASIO the first; the two asserts below make sure of
    // it before the indices are used.
    const int none = factory.GetAudioOutputPortCount() - 1;
    ASSERT_EQ(factory.GetAudioOutputPortSystemId(0), kAudioSystemAsio);
    ASSERT_EQ(factory.GetAudioOutputPortSystemId(none), kAudioSystemNone);
    AudioPortManager manager;
    ASSERT_TRUE(manager.Init(&factory, nullptr, nullptr, &Constant::Render, &constant));
    ASSERT_TRUE(manager.OpenOutputPort(none, false));
    TestAsioSettings failing;
    // Start is the latest step that can fail, so the manager has to recover from a port that was
    // almost open.
    failing.fail_at = kTestAsioFailStart;
    rig.Configure(failing);
    EXPECT_FALSE(manager.OpenOutputPort(0, false));
    EXPECT_EQ(manager.GetOutputPortIndex(), none);
    ASSERT_NE(manager.GetOutputPort(), nullptr);
    EXPECT_EQ(rig.Control().GetCount(kTestAsioLiveObjects), 0);
    manager.CloseAll();
  }
  // The driver works again once it stops failing.
  rig.Configure(TestAsioSettings());
  Constant constant;
  CAsioAudioOutputPort port;
  EXPECT_TRUE(port.Init(0, nullptr, nullptr, &Constant::Render, &constant, nullptr));
}

TEST(CAsioAudioOutputPort, CallbacksAfterCloseReachNothing) {
  AsioTestRig rig;
  rig.Configure(TestAsioSettings());
  Constant constant;
  {
    CAsioAudioOutputPort port;
    port.RefreshDevices();
    ASSERT_TRUE(port.Init(0, nullptr, nullptr, &Constant::Render, &constant, nullptr));
    ASSERT_TRUE(rig.Control().RunSwitches(2));
    // The refused second port must leave the first one open and playing; it may not clear the
    // shared context when it fails or is destroyed.
    CAsioAudioOutputPort second;
    EXPECT_FALSE(second.Init(0, nullptr, nullptr, &Constant::Render, &constant, nullptr))
        << "one port uses the driver at a time";
    EXPECT_TRUE(port.IsOpen());
    port.Close();
  }
  // The port is destroyed by now, while the rig and constant live on. Whatever the driver still
  // sends must find no port instead of following a pointer to the old one.
  EXPECT_FALSE(rig.Control().RunSwitches(1)) << "the driver was stopped";
  rig.Control().SendLateSwitch();
  // The reset is still answered with 1 although no port is there to act on it.
  EXPECT_EQ(rig.Control().SendMessage(kAsioResetRequest, 0), 1);
  rig.Control().SendRateChange(48000.0);
  // Still the two calls from the switches before Close: neither the late switch nor the messages
  // rendered anything.
  EXPECT_EQ(constant.calls.load(), 2);
}

}  // namespace
