// The GUI thread (and a host's third thread) suspend and resume processing, change the MIDI
// channel and ask for all notes off while the audio thread renders and a driver thread feeds
// MIDI. Run under ThreadSanitizer in the concurrency tree.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kiv/platform/kiv_platform.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/headless_vek.h"
#include "vek/vek_pending_program_changes.h"
#include "vek/vek_messages.h"
#include "vek/vek_processing_guard.h"

namespace {

TEST(VekConcurrency, TheGuiSuspendsAndChangesTheMidiChannelWhileTheAudioThreadRenders) {
  TestRegistry registry;
  ScriptedInteraction boxes;
  HeadlessVek vek(true, 48000);
  ASSERT_TRUE(vek.StartPortsOnly());
  TestDocument* document = vek.AddTestDocument();
  // Like a synth, the document reads the MIDI context's selected channel every block.
  std::atomic<int> notes_seen{0};
  document->renderer = [&vek, &notes_seen](int frames, float** outputs) {
    MidiContext* context = vek.GetMidiContext();
    const MidiChannelState* state =
        midi_context_get_channel(context, midi_context_get_selected_channel(context));
    if (state) notes_seen.fetch_add(state->note_count, std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) outputs[0][i] = outputs[1][i] = 0.25f;
    return true;
  };
  vek.GetMidiInputPortManager().OpenPort(0);
  CMidiInputPort* midi_port = vek.GetMidiInputPortManager().GetPort(0);

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    while (!done.load()) {
      vek.Render(256, left.data(), right.data());
      blocks.fetch_add(1);
      kiv_sleep(1);
    }
  });
  std::thread driver([&] {
    for (int i = 0; !done.load(); ++i) {
      const uint8_t channel = static_cast<uint8_t>(i % 16);
      midi_port->PostEvent(t_midi_event{i % 300, static_cast<uint8_t>(0x90 | channel), 60, 100});
      midi_port->PostEvent(t_midi_event{0, static_cast<uint8_t>(0x80 | channel), 60, 0});
      if (i % 50 == 0) midi_port->PostEvent(t_midi_event{0, 0xC0, 3, 0});
      kiv_sleep(1);
    }
  });
  std::thread host([&] {
    // A host that loads state from a thread of its own.
    for (int i = 0; i < 8 && !done.load(); ++i) {
      VekProcessingGuard guard(&vek, true);
      kiv_sleep(2);
    }
  });

  MidiPortNotify notify;
  for (int cycle = 0; cycle < 24; ++cycle) {
    {
      VekProcessingGuard outer(&vek, cycle % 2 == 0);
      VekProcessingGuard inner(&vek, false);
    }
    vek.OnMessage(KivMidiChannelChangedMsg(cycle % 17));
    vek.RequestAllNotesOff();
    vek.PollMidiActivity();
    while (vek.notifications.Pop(&notify)) {
    }
    kiv_sleep(5);
  }
  done.store(true);
  host.join();
  driver.join();
  audio.join();
  EXPECT_GT(blocks.load(), 0);
  vek.Shutdown();
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace

namespace {

// The audio thread posts program changes on several channels while the GUI thread takes them:
// the last posting is never lost, and what was taken is not taken again.
TEST(VekPendingProgramChanges, TheLastPostingOfEachChannelIsNeverLost) {
  constexpr int kPostings = 20000;
  VekPendingProgramChanges pending;
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int i = 0; i < kPostings; ++i) pending.Post(i % 3, i % 128);
    done.store(true);
  });
  std::vector<VekPendingProgramChanges::Change> taken;
  while (!done.load()) {
    VekPendingProgramChanges::Change change;
    if (pending.TakeLatest([](int) { return true; }, &change)) taken.push_back(change);
  }
  audio.join();
  VekPendingProgramChanges::Change last;
  if (pending.TakeLatest([](int) { return true; }, &last)) taken.push_back(last);
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(taken.back().channel, (kPostings - 1) % 3);
  EXPECT_EQ(taken.back().program, (kPostings - 1) % 128);
  VekPendingProgramChanges::Change none;
  EXPECT_FALSE(pending.TakeLatest([](int) { return true; }, &none)) << "all were taken";
  pending.Post(16, 5);  // no such channel
  pending.Post(-1, 5);
  EXPECT_FALSE(pending.TakeLatest([](int) { return true; }, &none));
}

}  // namespace
