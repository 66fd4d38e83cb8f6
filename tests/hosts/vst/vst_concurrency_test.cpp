// The VST form's parameter set and sync port under a host that calls from several threads at
// once: its audio thread drains the synth's queue, reports MIDI-linked changes and reads the
// transport, while its GUI thread and a third thread set and read parameters and rebind the
// transport. Run under ThreadSanitizer in the concurrency tree.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hosts/vst/layer/audio_effect_x.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "hosts/vst/vst_ports.h"
#include "modular/modular.h"

namespace {

class CountingAutomation : public VekVstAutomation {
 public:
  explicit CountingAutomation(VekParameterSetVst** set) : set_(set) {}
  // The host echoes each report at once, on the reporting thread.
  void AutomateParameter(int index, float normalized) override {
    automated.fetch_add(1);
    (*set_)->SetNormalized(index, normalized);
  }
  void BeginHostEdit(int) override {}
  void EndHostEdit(int) override {}
  std::atomic<int> automated{0};

 private:
  VekParameterSetVst** set_;
};

VstTimeInfo g_time{};
intptr_t TimeHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterGetTime ? reinterpret_cast<intptr_t>(&g_time) : 0;
}

TEST(VstConcurrency, HostThreadsSetAndReadParametersWhileTheAudioThreadReports) {
  VekParameterSetVst* set_pointer = nullptr;
  CountingAutomation automation(&set_pointer);
  std::atomic<uint64_t> blocks{0};
  VekParameterSetVst set(&automation, &blocks, nullptr);
  set_pointer = &set;
  for (int parameter = 0; parameter < 16; ++parameter) {
    set.AddParameter(600, parameter, kParameterPlain, true, true, 0, 127, 0, "P", true);
  }
  g_time.tempo = 120;
  g_time.flags = kVstTransportPlaying | kVstTempoValid | kVstPpqPosValid;
  AudioEffectX effect(&TimeHost, 0, 0);
  CVstSyncInputPort sync;
  sync.Bind(&effect);

  t_module controlled{};
  controlled.id = 600;
  std::atomic<bool> done{false};
  std::atomic<int> drained{0};
  std::atomic<int> host_rounds{0};
  std::atomic<int> reports{0};
  std::thread audio([&] {
    t_message message;
    // Runs until both host threads have been busy for a while.
    for (int block = 0; block < 2000 || host_rounds.load() < 2000; ++block) {
      while (set.GetSynthQueue().Pop(&message)) drained.fetch_add(1);
      set.PostControllerChange(&controlled, block % 16, block % 128);  // a linked controller
      reports.fetch_add(1);
      sync.Advance(256, 44100.0f);
      blocks.fetch_add(1);
    }
    done = true;
  });
  auto host_thread = [&](int seed) {
    int round = 0;
    while (!done) {
      const int index = (round + seed) % 16;
      set.SetNormalized(index, (round % 128) / 127.0f);
      const float value = set.GetNormalized(index);
      EXPECT_GE(value, 0.0f);
      EXPECT_LE(value, 1.0f);
      if (seed == 1 && round % 50 == 0) sync.Bind(round % 100 == 0 ? nullptr : &effect);
      ++round;
      host_rounds.fetch_add(1);
      std::this_thread::yield();
    }
  };
  std::thread gui(host_thread, 1);
  std::thread third(host_thread, 2);
  audio.join();
  gui.join();
  third.join();
  EXPECT_EQ(automation.automated.load(), reports.load());
  // The host's changes reached the synth's queue, whenever the audio thread got to them.
  t_message message;
  while (set.GetSynthQueue().Pop(&message)) drained.fetch_add(1);
  EXPECT_GT(drained.load(), 0);
}

}  // namespace
