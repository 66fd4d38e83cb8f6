/*
 * Checks a gate between two sides with unequal rights: the audio side is turned away at once while
 * the GUI side is in, whereas the GUI side waits for the audio side to leave. Each Enter is paired
 * with a Leave, even a refused one.
 */
#include "kiv/core/kiv_realtime_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(KivRealtimeGate, GuiSideHoldsTheAudioSideOff) {
  KivRealtimeGate gate;
  EXPECT_TRUE(gate.Enter(KivRealtimeGate::kAudioSide));
  gate.Leave(KivRealtimeGate::kAudioSide);

  EXPECT_TRUE(gate.Enter(KivRealtimeGate::kGuiSide));
  EXPECT_FALSE(gate.Enter(KivRealtimeGate::kAudioSide));
  // The refused entry is given back too; both counts must be zero at the end.
  gate.Leave(KivRealtimeGate::kAudioSide);
  gate.Leave(KivRealtimeGate::kGuiSide);

  EXPECT_TRUE(gate.Enter(KivRealtimeGate::kAudioSide));
  gate.Leave(KivRealtimeGate::kAudioSide);
  EXPECT_EQ(gate.GetAudioCount(), 0);
  EXPECT_EQ(gate.GetGuiCount(), 0);
}

TEST(KivRealtimeGate, GuiSideWaitsForTheBlockInside) {
  KivRealtimeGate gate;
  ASSERT_TRUE(gate.Enter(KivRealtimeGate::kAudioSide));
  std::atomic<bool> block_left{false};
  std::atomic<bool> gui_entered_early{false};
  std::thread gui([&] {
    gate.Enter(KivRealtimeGate::kGuiSide);
    // Still false here would mean that Enter returned while the audio block was inside.
    gui_entered_early = !block_left.load();
    gate.Leave(KivRealtimeGate::kGuiSide);
  });
  // Give the GUI side time to be waiting, then let the block leave.
  while (gate.GetGuiCount() == 0) std::this_thread::yield();
  // The count shows only that the GUI side has begun to enter; the pause gives it time to get
  // through if the gate failed to hold it.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  // Set before Leave: the other way round, the GUI side could enter rightly and still read false.
  block_left = true;
  gate.Leave(KivRealtimeGate::kAudioSide);
  gui.join();
  EXPECT_FALSE(gui_entered_early);
}

}  // namespace
