/*
 * Drives the audio port manager through its choice of an output port, its fallback when ports
 * fail, and the queue that brings a port's requests to the application. Each test hands Init a
 * list of headless devices whose fields script success, a failed creation or an unknown buffer
 * size, then checks the result. A request travels from the port into the manager's queue, and
 * DeliverNotifications passes it to the callback. The port counts it as pending until it is
 * acknowledged.
 */
#include "vek/audio_port_manager/audio_port_manager.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/headless_vek.h"

namespace {

// The manager's notification callback: records what arrives and on which thread.
struct Received {
  std::vector<AudioPortNotify> records;
  std::vector<std::thread::id> threads;
  static int Callback(AudioPortNotify* notify, void* user) {
    // Init passes the address of the fixture's record as the user pointer, which is how this
    // static function reaches it.
    auto* received = static_cast<Received*>(user);
    received->records.push_back(*notify);
    received->threads.push_back(std::this_thread::get_id());
    return 0;
  }
};

class AudioPortManagerTest : public ::testing::Test {
 protected:
  bool Init(std::vector<HeadlessDevice> devices) {
    // The manager gets a raw pointer, so the fixture keeps the factory alive. The rate of 48000
    // differs from the 96000 that tests apply later.
    factory = std::make_unique<HeadlessPortFactory>(48000, std::move(devices));
    return manager.Init(factory.get(), &Received::Callback, &received, nullptr, nullptr);
  }

  // Declared first, so the test identity exists before the manager is built and is removed after
  // the manager is gone.
  TestRegistry registry;
  ScriptedInteraction boxes;
  Received received;
  std::unique_ptr<HeadlessPortFactory> factory;
  AudioPortManager manager;
};

TEST_F(AudioPortManagerTest, AHostWithoutOutputsStartsWithoutAPort) {
  EXPECT_TRUE(Init({}));
  EXPECT_EQ(manager.GetOutputPort(), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(manager.ApplySampleRate(96000));
}

TEST_F(AudioPortManagerTest, OpensTheSavedPort) {
  // The stored name is the short one that the factory gives as saved name, not the display name "C
  // Output".
  AudioPortMgrRegistry::SetAudioDefault("C");
  // The flag is static, so an earlier test may have left it set; this call discards that state
  // before Init.
  AudioPortManager::TakeFallbackFlag();
  ASSERT_TRUE(Init({{"A"}, {"B"}, {"C"}}));
  EXPECT_EQ(manager.GetOutputPortIndex(), 2);
  EXPECT_FALSE(AudioPortManager::TakeFallbackFlag());
  EXPECT_TRUE(manager.IsCurrentPortSaved());
}

TEST_F(AudioPortManagerTest, FallsBackToTheFirstPortThatOpens) {
  AudioPortMgrRegistry::SetAudioDefault("gone");
  // A cannot be created and B reports a buffer size of -1, so the search passes indices 0 and 1
  // and settles on 2.
  ASSERT_TRUE(Init({{"A", 512, false}, {"B", -1}, {"C"}}));
  EXPECT_EQ(manager.GetOutputPortIndex(), 2);
  EXPECT_TRUE(AudioPortManager::TakeFallbackFlag());
  ASSERT_EQ(boxes.boxes.size(), 2u);  // one warning per port that failed
  EXPECT_EQ(boxes.boxes[0].text, "Audio port opening error.\n");
  // Falling back does not store the port: the saved name is still "gone".
  EXPECT_FALSE(manager.IsCurrentPortSaved());
  // Choosing a port in the dialog stores it.
  ASSERT_TRUE(manager.OpenOutputPort(2, true));
  std::string saved;
  ASSERT_TRUE(AudioPortMgrRegistry::GetAudioDefault(saved));
  EXPECT_EQ(saved, "C");
  EXPECT_TRUE(manager.IsCurrentPortSaved());
}

TEST_F(AudioPortManagerTest, AChoiceThatCannotOpenGivesBackThePortThatPlayed) {
  ASSERT_TRUE(Init({{"A"}, {"B", 512, false}}));
  ASSERT_EQ(manager.GetOutputPortIndex(), 0);
  EXPECT_FALSE(manager.OpenOutputPort(1, true));
  EXPECT_EQ(manager.GetOutputPortIndex(), 0);
  ASSERT_NE(manager.GetOutputPort(), nullptr);
  // The port dialog closes the open port before it opens the chosen one.
  manager.CloseOutputPort();
  EXPECT_FALSE(manager.OpenOutputPort(1, true));
  // No port was open when this choice failed, so index 0 has to come back from what the manager
  // remembers.
  EXPECT_EQ(manager.GetOutputPortIndex(), 0);
  std::string saved;
  // Passes when nothing is stored and when another name is; just a stored B, the choice that
  // failed, breaks it.
  EXPECT_FALSE(AudioPortMgrRegistry::GetAudioDefault(saved) && saved == "B");
}

TEST_F(AudioPortManagerTest, NoPortThatOpensIsAnError) {
  EXPECT_FALSE(Init({{"A", -1}, {"B", 512, false}}));
  EXPECT_EQ(manager.GetOutputPort(), nullptr);  // the port without a buffer size is closed
  EXPECT_EQ(manager.GetOutputPortIndex(), -1);
  // Two warnings, one per failed port, and then the final error.
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[2].text, "No audio port found.\n");
  EXPECT_EQ(boxes.boxes[2].icon, KivBoxIcon::Error);
}

TEST_F(AudioPortManagerTest, PortNamesAreAlwaysTerminated) {
  ASSERT_TRUE(Init({{"Headless"}}));
  char buffer[8];
  // Filled with a nonzero byte, so a terminator found later must have been written by the call.
  std::memset(buffer, 'x', sizeof buffer);
  manager.GetOutputPortName(0, buffer, sizeof buffer);
  // "Headless Output" has 15 characters; a buffer of 8 holds seven of them and the terminator.
  EXPECT_STREQ(buffer, "Headles");
  char roomy[32];
  std::memset(roomy, 'x', sizeof roomy);
  manager.GetOutputPortName(0, roomy, sizeof roomy);
  EXPECT_STREQ(roomy, "Headless Output");
  EXPECT_EQ(roomy[31], '\0');
}

TEST_F(AudioPortManagerTest, RequestsFromAnyThreadArriveOnTheDeliveringThread) {
  ASSERT_TRUE(Init({{"A"}}));
  CAudioPort* port = manager.GetOutputPort();
  std::thread driver([port] {
    port->RequestSampleRate(96000);
    port->RequestBufferSize(256);
  });
  // Joining first ensures both requests are queued before the checks and that nothing else touches
  // the port meanwhile.
  driver.join();
  EXPECT_TRUE(received.records.empty());  // nothing is applied on the driver's thread
  EXPECT_EQ(port->GetPendingRequestCount(), 2);
  manager.DeliverNotifications();
  ASSERT_EQ(received.records.size(), 2u);
  EXPECT_EQ(received.records[0].type, kAudioNotifySampleRate);
  EXPECT_EQ(received.records[0].value1, 96000);
  EXPECT_EQ(received.records[1].type, kAudioNotifyBufferSize);
  for (std::thread::id thread : received.threads) EXPECT_EQ(thread, std::this_thread::get_id());
  manager.ApplySampleRate(96000);
  manager.ApplyBufferSize(256);
  // Each Apply call on the headless port acknowledges one request, so the count goes from 2 to 0.
  EXPECT_EQ(port->GetPendingRequestCount(), 0);
  EXPECT_EQ(manager.GetOutputProperties()->GetSampleRate(), 96000);
}

// A port that asks faster than its requests are delivered: what the full queue refuses is not
// counted as pending, so that once the queued ones are answered the port plays again.
TEST_F(AudioPortManagerTest, ARequestTheFullQueueRefusesIsNotPending) {
  ASSERT_TRUE(Init({{"A"}}));
  CAudioPort* port = manager.GetOutputPort();
  for (int i = 0; i < AudioPortManager::kNotificationCapacity + 5; ++i) port->RequestRestart();
  EXPECT_EQ(port->GetPendingRequestCount(), AudioPortManager::kNotificationCapacity);
  manager.DeliverNotifications();
  // One acknowledgement per delivered record; had the five refused requests been counted, 5 would
  // remain pending.
  for (size_t i = 0; i < received.records.size(); ++i) port->AcknowledgeRequest();
  EXPECT_EQ(port->GetPendingRequestCount(), 0);
}

TEST_F(AudioPortManagerTest, AClosedPortForgetsItsCallbacks) {
  ASSERT_TRUE(Init({{"A"}}));
  CAudioPort* port = manager.GetOutputPort();
  port->RequestRestart();
  EXPECT_EQ(port->Close(), 0);
  EXPECT_EQ(port->GetDeviceId(), -1);
  EXPECT_EQ(port->GetPendingRequestCount(), 0);
  port->RequestRestart();  // without a callback: ignored
  manager.DeliverNotifications();
  // The one record is the request queued before Close, which is still delivered afterwards.
  EXPECT_EQ(received.records.size(), 1u);
}

}  // namespace
