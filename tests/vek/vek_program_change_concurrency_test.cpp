// Program changes from MIDI while notes play: the audio thread renders and queues the changes,
// the GUI thread applies them with processing suspended and fades the new program in, and takes
// back a state the host hands it (the host shell serialises its state calls with the GUI
// thread); the host asks for the state while blocks render. Run under ThreadSanitizer in the
// concurrency tree.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_compressed_buffer.h"
#include "kiv/platform/kiv_platform.h"
#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_tree.h"
#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"
#include "vek/vek_midi_bank.h"

namespace {

// The user's library made here (the concurrency tree generates no shipped library): the tree's
// root, a module folder and the instrument with its patch.
void MakeUserLibrary(const std::string& path) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  make_shipped_library(path);
  VekDb db(path);
  db.Upgrade();
  db.Tree().CreateItem("Modules", VekDbTree::eModuleFolder, 0, 1, false);
  const std::tm now = kiv_local_time();
  db.Patches().Create(1, "Lyrant ZR-3", "", "", "", "", now, now, false, 0, 2, 0, 0);
}

class VekProgramChangeConcurrency : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeUserLibrary(registry.UserLibraryPath());
    ASSERT_TRUE(vek.StartInstrument());
  }

  TestRegistry registry;
  ScriptedInteraction boxes;
  LyrantHeadlessVek vek;
};

TEST_F(VekProgramChangeConcurrency, MidiProgramChangesApplyOffTheAudioThread) {
  constexpr int kProgramChanges = 12;
  KivCompressedBuffer state;
  ASSERT_TRUE(vek.GetStateChunk(state, false));
  const std::vector<uint8_t> chunk(state.PackedData(), state.PackedData() + state.PackedSize());

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::atomic<bool> finite{true};
  std::thread audio([&] {
    std::vector<float> left(256), right(256);
    for (int i = 0; !done.load(); ++i) {
      // The MIDI of this block arrives on the audio thread, as a host delivers it.
      if (i % 40 == 0) vek.PostMidi(0, 0x90, 48 + i % 24, 100);
      if (i % 40 == 20) vek.PostMidi(0, 0x80, 48 + (i - 20) % 24, 0);
      // A bounded number of changes: while the GUI thread applies one with processing
      // suspended, this loop runs on, and on a slow machine unbounded changes would pile up
      // faster than they are applied.
      if (i % 25 == 0 && i / 25 < kProgramChanges) vek.PostMidi(10, 0xC0, (i / 25) % 4, 0);
      vek.Render(256, left.data(), right.data());
      for (int k = 0; k < 256; ++k) {
        if (!std::isfinite(left[k]) || !std::isfinite(right[k])) finite.store(false);
      }
      blocks.fetch_add(1);
      kiv_sleep(1);
    }
  });
  // The GUI thread's timer drains the queued changes.
  int applied = 0;
  for (int cycle = 0; cycle < 60 && (applied < 6 || cycle < 6); ++cycle) {
    const int before = vek.GetMidiBank()->GetCurrentIndex();
    vek.DrainProgramChanges();
    if (vek.GetMidiBank()->GetCurrentIndex() != before) ++applied;
    if (cycle == 1 || cycle == 5) vek.SetStateChunk(chunk.data(), static_cast<int>(chunk.size()));
    kiv_sleep(10);
  }
  done.store(true);
  audio.join();
  EXPECT_GE(applied, 1);
  EXPECT_GT(blocks.load(), 0);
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
