// The standalone program at work: the silent output's thread renders while a driver thread
// plays MIDI into the input queue and the GUI thread applies program changes, moves parameters
// and reads the synth's reports. Run under ThreadSanitizer in the concurrency tree.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "hosts/standalone/ports/dummy_audio_output_port.h"
#include "hosts/standalone/vek_parameter_set_standalone.h"
#include "kiv/services/kiv_queue_sink.h"
#include "tests/hosts/standalone/standalone_test_app.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"
#include "vek/synth_document.h"

namespace {

TEST(StandaloneConcurrency, TheSilentOutputRendersWhileTheGuiChangesProgramsAndParameters) {
  StandaloneTestRegistry registry(StandaloneTestRegistry::NewUnique(), "");
  ScriptedInteraction boxes;
  make_instrument_library(registry.UserLibraryPath());
  TestStandalone application;
  ASSERT_TRUE(application.StartApplication());
  auto* port =
      dynamic_cast<CDummyAudioOutputPort*>(application.GetAudioPortManager().GetOutputPort());
  ASSERT_NE(port, nullptr) << "the silent output renders";
  SynthDocument* document = application.GetCurrentDocument();
  ASSERT_NE(document, nullptr);
  auto* parameters = dynamic_cast<VekParameterSetStandalone*>(document->GetParameterSet());
  ASSERT_NE(parameters, nullptr);
  // The panel's side goes before the document that owns the parameter set, as the window does.
  auto ui_owner = std::make_unique<VekParameterSetUIStandalone>(parameters);
  VekParameterSetUIStandalone& ui = *ui_owner;
  CountingPanel panel;
  ui.SetPlayer(&panel);
  std::vector<VekParameterKey> keys;
  for (const auto& [key, descriptor] : parameters->GetDescriptors()) {
    if (key.module_id >= 0 && descriptor.kind == kParameterPlain) keys.push_back(key);
  }
  ASSERT_FALSE(keys.empty());

  // A MIDI driver: notes, controllers, program changes and the transport, as a device sends.
  std::atomic<bool> done{false};
  std::thread driver([&] {
    CMidiInputPortManager& midi = application.GetMidiInputPortManager();
    for (int step = 0; !done.load(); ++step) {
      const uint8_t note = static_cast<uint8_t>(48 + step % 24);
      midi.QueueEvent(t_midi_event{0, 0x90, note, 100});
      midi.QueueEvent(t_midi_event{0, 0xB0, 1, static_cast<uint8_t>(step % 128)});
      midi.QueueEvent(t_midi_event{0, 0xF8, 0, 0});
      if (step % 7 == 0) midi.QueueEvent(t_midi_event{0, 0xC0, static_cast<uint8_t>(step % 3), 0});
      if (step % 11 == 0) midi.QueueEvent(t_midi_event{0, 0xF2, 16, 0});
      if (step % 13 == 0) midi.QueueEvent(t_midi_event{0, step % 2 ? uint8_t{0xFA} : uint8_t{0xFC}, 0, 0});
      midi.QueueEvent(t_midi_event{0, 0x80, note, 0});
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
  });

  // The GUI thread: its timer, edits from the panel and programs chosen in the window.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const long until = port->GetBlockCount() + 40;
  for (int tick = 0; port->GetBlockCount() < until && std::chrono::steady_clock::now() < deadline;
       ++tick) {
    application.OnTimer();
    const VekParameterKey& key = keys[static_cast<size_t>(tick) % keys.size()];
    const VekParameterDescriptor& descriptor = parameters->FindDescriptor(key);
    const int position = static_cast<int>(descriptor.minimum) + tick % 2;
    ui.PerformEdit(key, position);
    if (tick % 5 == 0) {
      ui.PerformEdit(VekParameterKey{key.module_id | static_cast<int>(0x80000000u),
                                     key.parameter_id}, position);
    }
    if (tick % 9 == 0) application.SelectProgram(1 + tick % 4);
    ui.DrainQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  done.store(true);
  driver.join();
  application.OnTimer();
  EXPECT_GE(port->GetBlockCount(), until) << "the output kept rendering";
  EXPECT_FALSE(application.program_changes.empty()) << "program changes came through";
  EXPECT_GT(panel.received, 0);
  ui_owner.reset();
  application.Shutdown();
  EXPECT_EQ(application.GetAudioPortManager().GetOutputPort(), nullptr);
}

}  // namespace
