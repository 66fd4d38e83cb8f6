// The instrument in its RTAS form: the build's LyrantRtas.dll with the VST build beside it,
// played from the host's side, sample for sample against the VST build LyrantVst.dll played by
// our VST host.

#ifdef _WIN32

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/rtas/rtas_kit_side.h"
#include "tests/support/child_process.h"
#include "tests/support/midi_writer.h"
#include "tools/render/midi_block_player.h"
#include "tools/render/render_stats.h"
#include "tools/vst_host/vst_hosted_effect.h"
#include "tools/vst_host/vst_midi_playback.h"
#include "tools/vst_host/vst_plugin_library.h"

namespace {

constexpr double kRate = 44100;
constexpr int kBlock = 256;

struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "lyrant_rtas_" + name;
}

// The first frame where two channels differ (or where one ends); -1 when they are the same.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(common);
}

float Peak(const std::vector<float>& samples) {
  float peak = 0;
  for (float x : samples) peak = std::max(peak, std::fabs(x));
  return peak;
}

// A phrase as a standard MIDI file, read back as a host reads it: a chord, a line over it, and
// every note released before the file ends. Each test writes its own file (tests run side by
// side).
MidiFile PhraseFile(const std::string& name) {
  MidiFile phrase;
  phrase.events = {{0.02, {0x90, 48, 100}, 3}, {0.02, {0x90, 55, 90}, 3},
                   {0.30, {0x90, 67, 110}, 3}, {0.55, {0x80, 67, 0}, 3},
                   {0.60, {0x90, 71, 70}, 3},  {0.90, {0x80, 71, 0}, 3},
                   {1.00, {0x80, 48, 0}, 3},   {1.00, {0x80, 55, 0}, 3}};
  phrase.duration_seconds = 1.5;
  const std::string path = TempPath(name);
  EXPECT_TRUE(write_midi_file(path, phrase));
  MidiFile file;
  std::string error;
  EXPECT_TRUE(midi_file_read(path, &file, &error)) << error;
  return file;
}

// Every block up to the file's end, no tail: both forms render the same number of frames.
MidiBlockPlayback Playback() {
  MidiBlockPlayback playback;
  playback.sample_rate = kRate;
  playback.block_size = kBlock;
  playback.max_tail_seconds = 0;
  return playback;
}

// LyrantVst.dll loaded afresh (its instances' seeds start again), opened as our host opens it.
class VstReference {
 public:
  VstReference() {
    std::string error;
    if (!library_.Load(LYRANT_VST_PLUGIN, &error)) {
      ADD_FAILURE() << error;
      return;
    }
    effect_ = VstHostedEffect::Create(library_.GetEntry(), &error);
    if (!effect_) {
      ADD_FAILURE() << error;
      return;
    }
    effect_->Open();
    effect_->SetSampleRate(kRate);
    effect_->SetBlockSize(kBlock);
    effect_->Resume();
  }
  ~VstReference() {
    if (effect_) effect_->Close();
  }
  VstHostedEffect* operator->() { return effect_.get(); }
  explicit operator bool() const { return effect_ != nullptr; }

 private:
  VstPluginLibrary library_;
  std::unique_ptr<VstHostedEffect> effect_;
};

Stereo ThroughVstHost(const MidiFile& file) {
  Stereo sound;
  VstReference effect;
  if (!effect) return sound;
  RenderStats stats;
  std::string error;
  EXPECT_TRUE(vst_play_midi(
      *effect.operator->(), file, Playback(),
      [&](const float* left, const float* right, int frames, std::string*) {
        sound.left.insert(sound.left.end(), left, left + frames);
        sound.right.insert(sound.right.end(), right, right + frames);
        return true;
      },
      &stats, &error))
      << error;
  return sound;
}

// Renders a block through an instance: silent inputs, the layout's outputs (a mono layout's one
// channel stands for both).
void RenderBlock(CEffectProcess& process, int frames, Stereo* sound) {
  std::vector<float> silence(frames, 0.0f), left(frames), right(frames);
  const float* inputs[] = {silence.data(), silence.data()};
  float* outputs[] = {left.data(), right.data()};
  process.Render(inputs, outputs, frames);
  if (process.GetOutputCount() == 1) right = left;
  sound->left.insert(sound->left.end(), left.begin(), left.end());
  sound->right.insert(sound->right.end(), right.begin(), right.end());
}

Stereo ThroughRtas(CEffectProcess& process, const MidiFile& file, RenderStats* stats) {
  Stereo sound;
  std::string error;
  EXPECT_TRUE(play_midi_blocks(
      file, Playback(),
      [&](int offset, const uint8_t* bytes, int size) {
        process.AddMidiEvent(offset, bytes[0], size > 1 ? bytes[1] : 0, size > 2 ? bytes[2] : 0);
      },
      [&](int frames, const float** left, const float** right, std::string*) {
        const size_t at = sound.left.size();
        RenderBlock(process, frames, &sound);
        *left = sound.left.data() + at;
        *right = sound.right.data() + at;
        stats->AddHost(*left, *right, frames);
        return true;
      },
      &error))
      << error;
  return sound;
}

class LyrantRtasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(plug_in_.Load(LYRANT_RTAS_PLUGIN, &error)) << error;
    ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(kBlock));
  }
  RtasPlugIn plug_in_;
};

TEST_F(LyrantRtasTest, EachLayoutPlaysAMidiFileWithTheSamplesOfTheVstBuildInOurVstHost) {
  const MidiFile file = PhraseFile("layouts.mid");
  const Stereo reference = ThroughVstHost(file);
  ASSERT_GT(Peak(reference.left), 1e-3f) << "the phrase sounds";
  for (int32_t outputs : {1, 2}) {
    for (int32_t inputs : {1, 2}) {
      const uint32_t type = plug_in_.TypeOf(inputs, outputs);
      if (type == 0) continue;  // two inputs to one output: no such layout
      SCOPED_TRACE(std::to_string(inputs) + " in, " + std::to_string(outputs) + " out");
      std::unique_ptr<CEffectProcess> process = plug_in_.Create(type, kRate);
      ASSERT_TRUE(process);
      EXPECT_TRUE(rtas_support_loaded(LYRANT_RTAS_PLUGIN));
      RenderStats stats;
      const Stereo sound = ThroughRtas(*process, file, &stats);
      EXPECT_EQ(FirstDifference(sound.left, reference.left), -1);
      if (outputs == 2) {
        EXPECT_EQ(FirstDifference(sound.right, reference.right), -1);
      }
      EXPECT_EQ(stats.non_finite, 0);
      // Released, the instance takes the VST build with it (the next starts afresh).
      process.reset();
      EXPECT_FALSE(rtas_support_loaded(LYRANT_RTAS_PLUGIN));
    }
  }
  EXPECT_TRUE(RtasPlugIn::Reports().empty());
}

TEST_F(LyrantRtasTest, TheStereoRenderMatchesTheHostProgramsRenderOfTheSameFile) {
  const MidiFile file = PhraseFile("host_program.mid");
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(plug_in_.TypeOf(2, 2), kRate);
  ASSERT_TRUE(process);
  RenderStats stats;
  ThroughRtas(*process, file, &stats);
  char expected[160];
  std::snprintf(expected, sizeof expected, "frames %lld peak %.9g nonfinite %lld subnormal %lld",
                static_cast<long long>(stats.frames), stats.peak,
                static_cast<long long>(stats.non_finite),
                static_cast<long long>(stats.subnormal));
  char hash[40];
  std::snprintf(hash, sizeof hash, " hash %016llx", static_cast<unsigned long long>(stats.hash));

  const ChildResult run = run_child_process(
      LYRANT_HOST_PROGRAM, {LYRANT_VST_PLUGIN, "--midi", TempPath("host_program.mid"), "--out",
                            TempPath("host.wav"), "--tail", "0", "--report"});
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.exit_code, 0u) << run.output;
  EXPECT_NE(run.output.find(std::string(expected) + hash), std::string::npos)
      << run.output << "\nexpected: " << expected << hash;
}

// A script of blocks: the size of each, and MIDI messages at frames of the whole stream.
struct Script {
  std::vector<int> blocks;
  struct Message {
    long frame;
    uint8_t status, data1, data2;
  };
  std::vector<Message> messages;
};

// Plays the script through a renderer: add(offset, message) for each message of the coming
// block, then resize(frames) when the block size changes, then render(frames).
void PlayScript(const Script& script, const std::function<void(int, const Script::Message&)>& add,
                const std::function<void(int)>& resize, const std::function<void(int)>& render) {
  long start = 0;
  int size = script.blocks.front();
  size_t next = 0;
  for (int frames : script.blocks) {
    if (frames != size) resize(size = frames);
    for (; next < script.messages.size() && script.messages[next].frame < start + frames; ++next) {
      add(static_cast<int>(script.messages[next].frame - start), script.messages[next]);
    }
    render(frames);
    start += frames;
  }
}

TEST_F(LyrantRtasTest, ABufferSizeChangeMidStreamSoundsAsInAHostThatSuspendsForIt) {
  Script script;
  script.blocks.assign(40, kBlock);
  script.blocks.insert(script.blocks.end(), 20, 1024);
  script.blocks.insert(script.blocks.end(), 30, 64);
  const long first_change = 40 * kBlock;
  const long second_change = first_change + 20 * 1024;
  script.messages = {{10, 0x90, 52, 100},
                     {first_change - 100, 0x90, 59, 90},  // sounding through the change
                     {first_change + 100, 0x90, 64, 110},
                     {first_change + 5000, 0x80, 64, 0},
                     {second_change + 30, 0x90, 71, 80}};

  Stereo reference;
  {
    VstReference effect;
    ASSERT_TRUE(effect);
    std::vector<float> left(1024), right(1024);
    PlayScript(
        script,
        [&](int offset, const Script::Message& m) {
          effect->AddMidiEvent(offset, m.status, m.data1, m.data2);
        },
        [&](int frames) {
          effect->Suspend();
          effect->SetBlockSize(frames);
          effect->Resume();
        },
        [&](int frames) {
          effect->RenderBlock(frames, left.data(), right.data());
          reference.left.insert(reference.left.end(), left.begin(), left.begin() + frames);
          reference.right.insert(reference.right.end(), right.begin(), right.begin() + frames);
        });
  }

  std::unique_ptr<CEffectProcess> process = plug_in_.Create(plug_in_.TypeOf(1, 2), kRate);
  ASSERT_TRUE(process);
  Stereo sound;
  PlayScript(
      script,
      [&](int offset, const Script::Message& m) {
        process->AddMidiEvent(offset, m.status, m.data1, m.data2);
      },
      [&](int frames) { ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(frames)); },
      [&](int frames) { RenderBlock(*process, frames, &sound); });

  ASSERT_EQ(sound.left.size(), reference.left.size());
  EXPECT_EQ(FirstDifference(sound.left, reference.left), -1);
  EXPECT_EQ(FirstDifference(sound.right, reference.right), -1);
  // The notes after each change sound.
  const std::vector<float> after_first(sound.left.begin() + first_change + 100,
                                       sound.left.begin() + first_change + 4000);
  const std::vector<float> after_second(sound.left.begin() + second_change + 30, sound.left.end());
  EXPECT_GT(Peak(after_first), 1e-3f);
  EXPECT_GT(Peak(after_second), 1e-3f);
  process.reset();
  EXPECT_FALSE(rtas_support_loaded(LYRANT_RTAS_PLUGIN));
}

}  // namespace

#endif
