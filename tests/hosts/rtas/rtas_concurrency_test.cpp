// The host's buffer size changes on one thread while another renders: the effect is never
// processed while it is switched off or with more frames than its block size, and render calls
// never wait for the change.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/hosts/rtas/recording_effect.h"
#include "tests/hosts/rtas/rtas_kit_side.h"

TEST(RtasConcurrencyTest, BufferSizeChangesWhileRenderingNeverReachAnEffectInTheMiddle) {
  RecordingRtas rtas;
  ASSERT_TRUE(rtas.Load());
  RtasPlugIn& plug_in = rtas.plug_in;
  ASSERT_TRUE(plug_in.Shared().SetCurrentBufferSize(256));
  std::unique_ptr<CEffectProcess> process = plug_in.Create(plug_in.TypeOf(1, 2));
  ASSERT_TRUE(process);
  PluginModule support;
  std::string error;
  ASSERT_TRUE(support.Open(rtas.SupportFile(), &error)) << error;
  auto log_of = reinterpret_cast<RecordingLogProc>(support.FindExport("recording_effect_log"));
  ASSERT_TRUE(log_of);
  RecordingLog* log = log_of();

  std::atomic<bool> done{false};
  std::atomic<int> renders{0};
  std::thread audio([&] {
    std::vector<float> in(2048, 0.0f), left(2048), right(2048);
    const float* inputs[] = {in.data()};
    float* outputs[] = {left.data(), right.data()};
    for (int call = 0; !done.load(); ++call) {
      process->AddMidiEvent(call % 100, 0x90, 60, 100);
      process->Render(inputs, outputs, 64 + (call * 97) % 1984);
      renders.fetch_add(1);
    }
  });
  const int32_t sizes[] = {128, 2048, 64, 512, 1024};
  for (int change = 0; change < 200; ++change) {
    ASSERT_TRUE(plug_in.Shared().SetCurrentBufferSize(sizes[change % 5]));
  }
  // Let some renders run after the last change too.
  const int rendered = renders.load();
  while (renders.load() < rendered + 10) std::this_thread::yield();
  done.store(true);
  audio.join();
  EXPECT_EQ(log->faults.load(), 0);
  process.reset();
}
