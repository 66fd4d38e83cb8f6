// Render calls allocate nothing (natively, where the counter sees the plug-in file's
// allocations too).

#include <gtest/gtest.h>

#include <vector>

#include "tests/hosts/rtas/rtas_kit_side.h"
#include "tests/support/allocation_counter.h"

// Counts allocations across twenty render calls, alternating 512 and 5000 frames with a buffer
// size of 512, and expects none after the instance and the test's own buffers exist.
TEST(RtasAllocationTest, RenderCallsWithEventsAndSlicesAllocateNothing) {
  RecordingRtas rtas;
  ASSERT_TRUE(rtas.Load());
  RtasPlugIn& plug_in = rtas.plug_in;
  ASSERT_TRUE(plug_in.Shared().SetCurrentBufferSize(512));
  const size_t before_creation = allocation_count();
  std::unique_ptr<CEffectProcess> process = plug_in.Create(plug_in.TypeOf(2, 2));
  ASSERT_TRUE(process);
  ASSERT_GT(allocation_count(), before_creation) << "the counter sees the plug-in's allocations";

  std::vector<float> in(5000, 0.1f), left(5000), right(5000);
  const float* inputs[] = {in.data(), in.data()};
  float* outputs[] = {left.data(), right.data()};
  const size_t before = allocation_count();
  for (int call = 0; call < 20; ++call) {
    // Ten events more than the queue's limit, so the overfull case is covered too.
    for (int event = 0; event < CEffectProcess::kMaxMidiEvents + 10; ++event) {
      // Offsets step by 37, so event 14 falls at 518, beyond the end of a 512-frame call.
      process->AddMidiEvent((event * 37) % 5000, 0x90, 60, 100);
    }
    process->Render(inputs, outputs, call % 2 ? 5000 : 512);  // 5000 frames: ten slices
  }
  EXPECT_EQ(allocation_count(), before);
}
