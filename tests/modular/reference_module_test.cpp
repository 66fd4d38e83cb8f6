// The reference module of modular.h, written from the comment alone, built into a synth, played,
// saved and loaded.

#include "tests/modular/reference_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kiv/services/kiv_synth_queue.h"
#include "test_modules.h"
#include "tests/support/scripted_interaction.h"

namespace {

constexpr uint32_t kSeed = 2024;
constexpr int kFrames = 256;

class ReferenceModule : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = midi_context_create();
    ASSERT_TRUE(synth_.Init(0, 0, &notifier_, &queue_, 44100, context_, nullptr, 1, 0, kSeed));
  }
  void TearDown() override {
    synth_.Release();
    midi_context_destroy(context_);
  }
  void Block(int frames) {
    synth_.Process(context_, outputs_, frames, nullptr);
    midi_context_clear(context_);
  }
  void NoteOn(int channel_slot, int note) {
    midi_context_add_event(context_, t_midi_event{0, static_cast<uint8_t>(0x90 | channel_slot),
                                                  static_cast<uint8_t>(note), 100});
  }

  ScriptedInteraction interaction_;
  CollectingWriter notifier_;
  KivSimpleSynthQueue queue_;
  MidiContext* context_ = nullptr;
  float left_[kFrames] = {}, right_[kFrames] = {};
  float* outputs_[2] = {left_, right_};
  WobbleSynth synth_;
};

TEST_F(ReferenceModule, PlaysNotesOfItsChannelWithTheSynthsNoiseAndRandomNumbers) {
  // The synth's table, seeded alike, and each module's own stream predict every draw: a module
  // walks the table from its own position and draws from a generator seeded from the synth's
  // seed and its place in the module list.
  t_synth_random expected{};
  synth_random_seed(&expected, kSeed);
  EXPECT_EQ(std::memcmp(synth_.left->random->noise.table, expected.noise.table,
                        sizeof expected.noise.table),
            0);
  Random15 left_generator = synth_.left->generator;
  EXPECT_EQ(context_->reference_counts[0], 2);  // the context's own and Left's (channel 1)
  EXPECT_EQ(context_->reference_counts[1], 1);  // Right's (channel 2)

  NoteOn(0, 60);
  Block(kFrames);
  const float offset = left_generator.Next() / 32768.0f;
  EXPECT_EQ(synth_.left->offset, offset);
  EXPECT_EQ(synth_.right->offset, 0.0f);
  const float* left_out = synth_.left->io_table[1].samples;
  const float* right_out = synth_.right->io_table[1].samples;
  std::vector<float> left_expected(kFrames);
  unsigned left_position = 0;
  for (int i = 0; i < kFrames; ++i) {
    left_expected[i] = 0.0f * 0.5f + offset + denormal_noise_next(&expected.noise, &left_position);
  }
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(left_out[i], left_expected[i]) << i;
  }
  unsigned right_position = 0;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(right_out[i], left_expected[i] * 0.5f + 0.0f +
                                denormal_noise_next(&expected.noise, &right_position))
        << i;
  }
  // A message moves the level; reset clears the offset.
  synth_.SetParameterFloat(WobbleSynth::kLeftId, 1, 127);
  EXPECT_EQ(synth_.left->level.GetValue(), 1.0f);
  synth_.Reset();
  EXPECT_EQ(synth_.left->offset, 0.0f);
}

TEST_F(ReferenceModule, WritesAndReadsItsOwnStateLines) {
  synth_.left->offset = 0.25f;
  std::ostringstream out;
  ASSERT_EQ(synth_.WriteModuleState(WobbleSynth::kLeftId, out), 0);
  EXPECT_EQ(out.str(),
            "wobble Left version 1\n"
            "{\n"
            "   level   0.5\n"
            "   offset  0.25\n"
            "}\n");

  // Unknown names and values that are not finite are skipped; the offset is limited.
  std::istringstream in(
      "wobble Left version 1 { level 0.75 colour red offset 7 level inf offset nan }");
  notifier_.posted.clear();
  ASSERT_EQ(synth_.ReadModuleState(WobbleSynth::kLeftId, in, false), 0);
  EXPECT_EQ(synth_.left->level.GetValue(), 0.75f);
  EXPECT_EQ(synth_.left->offset, 1.0f);
  // The level went to the panel.
  ASSERT_EQ(notifier_.posted.size(), 1u);
  EXPECT_EQ(notifier_.posted[0].module_id, WobbleSynth::kLeftId);
  EXPECT_EQ(notifier_.posted[0].parameter_id, 1);
  EXPECT_EQ(notifier_.posted[0].value, synth_.left->level.GetPosition());
}

TEST(ReferenceModuleCreator, RefusesHeadersItCannotRead) {
  for (const char* header : {"", "44100", "44100 1024 one Left", "44100 1024 1"}) {
    EXPECT_EQ(wobble_create(header), nullptr) << header;
  }
  t_module* wobble = wobble_create("44100 1024 99 Wide");
  ASSERT_NE(wobble, nullptr);
  EXPECT_EQ(static_cast<t_wobble*>(wobble)->channel, 16);
  module_destroy_tree(wobble);
}

#ifdef LYRANT_SOURCE_DIR
// The code lines of a source file from the first line that starts with `from` up to (without)
// the first later line that starts with `to` (the end of the file without one), each without the
// first `cut` characters; blank lines left out.
std::vector<std::string> CodeLines(const std::string& path, const std::string& from,
                                   const std::string& to, size_t cut) {
  std::ifstream file(std::string(LYRANT_SOURCE_DIR) + "/" + path);
  EXPECT_TRUE(file.is_open()) << path;
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(file, line);) {
    if (!inside && line.rfind(from, 0) == 0) inside = true;
    if (inside && !lines.empty() && !to.empty() && line.rfind(to, 0) == 0) break;
    if (!inside) continue;
    line = line.size() > cut ? line.substr(cut) : "";
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The comment in modular.h is what a newcomer copies: it must be the code that runs here.
TEST(ReferenceModuleCreator, IsTheCodeOfTheComment) {
  std::vector<std::string> compiled =
      CodeLines("tests/modular/reference_module.h", "struct t_wobble", "t_module* wobble_", 0);
  for (const std::string& line :
       CodeLines("tests/modular/reference_module.cpp", "// Code 0", "", 0)) {
    compiled.push_back(line);
  }
  const std::vector<std::string> commented =
      CodeLines("modular/modular.h", "//   struct t_wobble", "// Around it:", 5);
  ASSERT_FALSE(commented.empty());
  EXPECT_EQ(commented, compiled);
}
#endif

}  // namespace
