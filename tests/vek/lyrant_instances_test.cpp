// The instrument as a host holds it: started on a fresh user folder (which installs the shipped
// library), playing notes, and shut down — twice at once, as a host that loads the plug-in twice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/scripted_interaction.h"
#include "tests/vek/lyrant_headless_vek.h"

namespace {

struct Take {
  std::vector<float> left, right;
};

void PlayChord(LyrantHeadlessVek& vek, Take& take) {
  vek.PostMidi(0, 0x90, 48, 100);
  vek.PostMidi(64, 0x90, 55, 90);
  vek.PostMidi(128, 0x90, 64, 80);
  vek.RenderFrames(8192, take.left, take.right);
  vek.PostMidi(0, 0x80, 48, 0);
  vek.PostMidi(0, 0x80, 55, 0);
  vek.PostMidi(0, 0x80, 64, 0);
  vek.RenderFrames(4096, take.left, take.right);
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float sample : samples) {
    EXPECT_TRUE(std::isfinite(sample));
    peak = std::max(peak, std::fabs(sample));
  }
  return peak;
}

TEST(LyrantInstances, TwoInstancesPlayTheSameNotesSideBySide) {
  TestRegistry registry;  // a fresh identity: no user library yet
  ScriptedInteraction boxes;
  LyrantHeadlessVek first;
  LyrantHeadlessVek second;
  ASSERT_TRUE(first.StartInstrument());
  ASSERT_TRUE(second.StartInstrument());

  // Blocks of the two instances interleave, as on a host's audio thread.
  Take first_take, second_take;
  for (LyrantHeadlessVek* vek : {&first, &second}) {
    vek->PostMidi(0, 0x90, 60, 100);
  }
  for (int block = 0; block < 8; ++block) {
    first.RenderFrames(LyrantHeadlessVek::kBlock, first_take.left, first_take.right);
    second.RenderFrames(LyrantHeadlessVek::kBlock, second_take.left, second_take.right);
  }
  PlayChord(first, first_take);
  PlayChord(second, second_take);

  EXPECT_GT(Peak(first_take.left), 0.01f);
  EXPECT_GT(Peak(first_take.right), 0.01f);
  // The same seed and the same notes: each instance renders what the other does.
  EXPECT_EQ(first_take.left, second_take.left);
  EXPECT_EQ(first_take.right, second_take.right);
  EXPECT_TRUE(boxes.boxes.empty());

  first.Shutdown();
  second.Shutdown();
}

}  // namespace
