// Program changes from MIDI while notes play: the audio thread renders and queues the changes,
// the GUI thread applies them with processing suspended and fades the new program in, and takes
// back a state the host hands it (the host shell serialises its state calls with the GUI
// thread); the host asks for the state while blocks render. Run under ThreadSanitizer in the
// concurrency tree.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/platform/kiv_platform.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "vek/vek_midi_bank.h"

namespace {

// Notes the last program change the audio thread's blocks queued for the GUI thread.
class WatchedVek : public LyrantHeadlessVek {
 public:
  bool PostMidiPortNotify(const MidiPortNotify& notify) override {
    const bool queued = LyrantHeadlessVek::PostMidiPortNotify(notify);
    if (queued && notify.type == kMidiNotifyProgramChange) last_queued.store(notify.value2);
    return queued;
  }
  std::atomic<int> last_queued{-1};
};

class VekProgramChangeConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    make_instrument_library(registry.UserLibraryPath());
    ASSERT_TRUE(vek.StartInstrument());
  }

  TestRegistry registry;
  ScriptedInteraction boxes;
  WatchedVek vek;
};

// Ends on events, not on time: the GUI thread drains until the audio thread's last change was
// queued, and that one is sent only after both states came in, so the program it selects is the
// one that stays. (A pass that kept applying changes queued meanwhile never ended
// here: APassEndsThoughMidiKeepsQueueingChanges shows that on its own.)
TEST_F(VekProgramChangeConcurrency, MidiProgramChangesApplyOffTheAudioThread) {
  // Programs 1, 2, 3, 1, ... by index, each unlike the one before and the state's; the last
  // selects one of its own.
  constexpr int kProgramChanges = 12;
  constexpr int kLastProgram = 5;
  const auto program = [&](int change) {
    return change == kProgramChanges - 1 ? kLastProgram : 1 + change % 3;
  };
  KivCompressedBuffer state;
  ASSERT_TRUE(vek.GetStateChunk(state, false));
  const std::vector<uint8_t> chunk(state.PackedData(), state.PackedData() + state.PackedSize());

  std::atomic<bool> done{false};
  std::atomic<bool> states_in{false};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    int sent = 0;
    for (int i = 0; !done.load(); ++i) {
      // The MIDI of this block arrives on the audio thread, as a host delivers it. A bounded
      // number of changes: while the GUI thread applies one with processing suspended, this
      // loop runs on, and unbounded changes would pile up faster than they are applied.
      if (i % 40 == 0) vek.PostMidi(0, 0x90, 48 + i % 24, 100);
      if (i % 40 == 20) vek.PostMidi(0, 0x80, 48 + (i - 20) % 24, 0);
      const bool last = sent == kProgramChanges - 1;
      if (i % 25 == 0 && sent < kProgramChanges && (!last || states_in.load())) {
        vek.PostMidi(10, 0xC0, static_cast<uint8_t>(program(sent++)), 0);
      }
      vek.Render(256, left.data(), right.data());
      for (int k = 0; k < 256; ++k) {
        if (!std::isfinite(left[k]) || !std::isfinite(right[k])) finite.store(false);
      }
      kiv_sleep(1);
    }
  });
  // The GUI thread's timer drains the queued changes; the host hands over a state twice. A
  // change that never arrives ends the test with a failure, not a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (int cycle = 0;; ++cycle) {
    const bool all_queued = vek.last_queued.load() == kLastProgram;
    vek.DrainProgramChanges();
    if (all_queued) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the last program change was never queued (" << cycle << " ticks)";
      break;
    }
    if (cycle == 1 || cycle == 5) vek.SetStateChunk(chunk.data(), static_cast<int>(chunk.size()));
    if (cycle == 5) states_in.store(true);
    kiv_sleep(10);
  }
  done.store(true);
  audio.join();
  EXPECT_EQ(vek.GetMidiBank()->GetCurrentIndex(), kLastProgram);
  EXPECT_TRUE(finite.load());
}

// A host asks for the state (to save its project, or for its undo history) while the audio thread
// renders: what the state reads of the synth, the audio thread changes meanwhile (a controller
// through a MIDI link here).
TEST_F(VekProgramChangeConcurrency, TheStateIsWrittenWhileTheAudioThreadRenders) {
  ASSERT_TRUE(vek.Document()->ReadMidiLinksText("{ pm\n  Volume 1 1 7 0 1\n}\n"));

  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    for (int i = 0; !done.load(); ++i) {
      if (i % 40 == 0) vek.PostMidi(0, 0x90, 48 + i % 24, 100);
      vek.PostMidi(0, 0xB0, 7, static_cast<uint8_t>(i % 128));
      vek.Render(256, left.data(), right.data());
      kiv_sleep(1);
    }
  });
  for (int i = 0; i < 20; ++i) {
    KivCompressedBuffer buffer;
    EXPECT_TRUE(vek.GetStateChunk(buffer, false));
    kiv_sleep(5);
  }
  done.store(true);
  audio.join();
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
