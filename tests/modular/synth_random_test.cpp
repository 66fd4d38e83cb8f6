// Every synth draws its noise and random numbers from its own source: the same seed renders the
// same samples, another seed other samples, and synths on parallel threads share nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kiv/services/kiv_synth_queue.h"
#include "tests/modular/reference_module.h"

namespace {

constexpr int kFrames = 300;
constexpr int kBlocks = 8;

// One synth of the reference graph, rendered block by block; every third block starts a note on
// both wobbles' channels. The render is both wobbles' outputs, block after block.
class Render {
 public:
  explicit Render(uint32_t seed) : context_(midi_context_create()) {
    EXPECT_TRUE(synth_.Init(0, 0, nullptr, &queue_, 44100, context_, nullptr, 1, 0, seed));
  }
  ~Render() {
    synth_.Release();
    midi_context_destroy(context_);
  }
  void Block() {
    if (blocks_++ % 3 == 0) {
      for (uint8_t status : {0x90, 0x91}) {
        midi_context_add_event(context_, t_midi_event{0, status, 60, 100});
      }
    }
    synth_.Process(context_, outputs_, kFrames, nullptr);
    midi_context_clear(context_);
    for (const t_wobble* wobble : {synth_.left, synth_.right}) {
      const float* out = wobble->io_table[1].samples;
      samples.insert(samples.end(), out, out + kFrames);
    }
  }
  std::vector<float> Whole() {
    while (blocks_ < kBlocks) Block();
    return samples;
  }

  std::vector<float> samples;
  WobbleSynth synth_;

 private:
  MidiContext* context_;
  KivSimpleSynthQueue queue_;
  float left_[kFrames] = {}, right_[kFrames] = {};
  float* outputs_[2] = {left_, right_};
  int blocks_ = 0;
};

// Bit for bit, so that -0 and 0 or two NaNs are not taken as equal or different by mistake.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(SynthRandom, TheSeedDecidesTheRender) {
  const std::vector<float> first = Render(77).Whole();
  ASSERT_EQ(first.size(), 2u * kFrames * kBlocks);
  EXPECT_TRUE(SameBits(first, Render(77).Whole()));
  EXPECT_FALSE(SameBits(first, Render(78).Whole()));

  // The noise table and the generator both come from the seed, and the modules draw from them.
  Render render(77);
  t_synth_random expected{};
  synth_random_seed(&expected, 77);
  const t_synth_random* source = render.synth_.GetModuleRandom();
  EXPECT_EQ(std::memcmp(source->noise.table, expected.noise.table, sizeof expected.noise.table),
            0);
  EXPECT_EQ(render.synth_.left->random, source);
  EXPECT_EQ(render.synth_.GetRootModule()->random, source);
  EXPECT_EQ(render.synth_.GetRandom().Next(), expected.generator.Next());
}

// A module's draws come from its own stream: what one module draws never depends on whether or
// when another drew before it (the host's block size decides that order).
TEST(SynthRandom, EachModuleDrawsFromItsOwnStream) {
  auto left_offsets = [](bool right_plays) {
    MidiContext* context = midi_context_create();
    KivSimpleSynthQueue queue;
    WobbleSynth synth;
    EXPECT_TRUE(synth.Init(0, 0, nullptr, &queue, 44100, context, nullptr, 1, 0, 9));
    float left[64], right[64];
    float* outputs[2] = {left, right};
    std::vector<float> offsets;
    for (int note = 0; note < 4; ++note) {
      midi_context_add_event(context, t_midi_event{0, 0x90, 60, 100});
      if (right_plays) midi_context_add_event(context, t_midi_event{0, 0x91, 60, 100});
      synth.Process(context, outputs, 64, nullptr);
      midi_context_clear(context);
      offsets.push_back(synth.left->offset);
    }
    synth.Release();
    midi_context_destroy(context);
    return offsets;
  };
  const std::vector<float> alone = left_offsets(false);
  EXPECT_EQ(left_offsets(true), alone);
  EXPECT_NE(alone[0], alone[1]);
}

TEST(SynthRandom, SynthsKeepTheirOwnPositions) {
  const std::vector<float> alone = Render(5).Whole();
  Render a(5), b(5);
  for (int i = 0; i < kBlocks; ++i) {
    a.Block();
    b.Block();
  }
  EXPECT_TRUE(SameBits(a.samples, alone));
  EXPECT_TRUE(SameBits(b.samples, alone));
}

TEST(SynthRandom, SynthsOnParallelThreadsRenderAsAlone) {
  const std::vector<float> alone_1 = Render(1).Whole();
  const std::vector<float> alone_2 = Render(2).Whole();
  for (int round = 0; round < 4; ++round) {
    std::vector<float> rendered_1, rendered_2;
    std::thread one([&] { rendered_1 = Render(1).Whole(); });
    std::thread two([&] { rendered_2 = Render(2).Whole(); });
    one.join();
    two.join();
    EXPECT_TRUE(SameBits(rendered_1, alone_1));
    EXPECT_TRUE(SameBits(rendered_2, alone_2));
  }
}

}  // namespace
