// The plug-in's instances driving the VST build beside it, with the recording effect in the VST
// build's place: what each step asks of the effect, how render calls reach it, and what a
// missing or broken VST build gives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "hosts/vst/layer/vst_abi.h"
#include "tests/hosts/rtas/recording_effect.h"
#include "tests/hosts/rtas/rtas_kit_side.h"

namespace {

using ::testing::ElementsAre;

constexpr uint32_t kMonoToMono = 0x31317472u;
constexpr uint32_t kMonoToStereo = 0x32317472u;
constexpr uint32_t kStereoToStereo = 0x32327472u;

// A call as a short text: "entry", "open", "rate 44100", "block 512", "on", "off", "close",
// "events 2 at 5", "process 256", or "opcode N".
std::string Describe(const RecordedCall& call) {
  switch (call.opcode) {
    case kRecordedEntry:
      return "entry";
    case kRecordedProcess:
      return "process " + std::to_string(call.value);
    case effOpen:
      return "open";
    case effClose:
      return "close";
    case effSetSampleRate:
      return "rate " + std::to_string(std::lround(call.opt));
    case effSetBlockSize:
      return "block " + std::to_string(call.value);
    case effMainsChanged:
      return call.value ? "on" : "off";
    case effProcessEvents:
      return "events " + std::to_string(call.events) + " at " + std::to_string(call.first_delta);
    default:
      return "opcode " + std::to_string(call.opcode);
  }
}

class RtasLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rtas_.Load()); }

  // The calls the recording effect got since the last call of Calls (its log lives in the
  // support file: the first call keeps that file loaded for the rest of the test).
  std::vector<std::string> Calls() {
    RecordingLog* log = Log();
    std::vector<std::string> calls;
    if (!log) return calls;
    const int32_t count = std::min(log->count.load(), RecordingLog::kCapacity);
    for (; seen_ < count; ++seen_) calls.push_back(Describe(log->calls[seen_]));
    return calls;
  }
  int32_t Faults() {
    RecordingLog* log = Log();
    return log ? log->faults.load() : -1;
  }
  RecordingLog* Log() {
    std::string error;
    if (!pin_.IsOpen() && !pin_.Open(rtas_.SupportFile(), &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    auto log = reinterpret_cast<RecordingLogProc>(pin_.FindExport("recording_effect_log"));
    return log ? log() : nullptr;
  }

  RecordingRtas rtas_;
  RtasPlugIn& plug_in_ = rtas_.plug_in;
  PluginModule pin_;
  int32_t seen_ = 0;
};

TEST_F(RtasLoaderTest, AnInstanceStartsTheBuildBesideThePlugInAtTheHostsRateAndBufferSize) {
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(512));
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(kStereoToStereo, 48000);
  ASSERT_TRUE(process);
  EXPECT_TRUE(process->IsInitialized());
  EXPECT_EQ(process->GetTypeID(), kStereoToStereo);
  EXPECT_TRUE(rtas_support_loaded(rtas_.folder.PlugInFile()));
  // The file exports only "Main": the plug-in looks for "main" first, then for that.
  EXPECT_THAT(Calls(), ElementsAre("entry", "open", "rate 48000", "block 512", "on"));
  EXPECT_TRUE(RtasPlugIn::Reports().empty());
}

TEST_F(RtasLoaderTest, AHostWithoutAUsableRateGetsItsEffectAt44100) {
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(256));
  const double rates[] = {0, -48000, std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(), 1e12};
  for (double rate : rates) {
    std::unique_ptr<CEffectProcess> process = plug_in_.Create(kMonoToStereo, rate);
    ASSERT_TRUE(process) << rate;
    EXPECT_THAT(Calls(), ::testing::Contains("rate 44100")) << rate;
  }
}

TEST_F(RtasLoaderTest, AHostThatToldNoBufferSizeYetGetsBlocksAsLongAsTheChannelBuffers) {
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(kMonoToMono, 44100);
  ASSERT_TRUE(process);
  EXPECT_THAT(Calls(), ElementsAre("entry", "open", "rate 44100", "block 4096", "on"));
  std::vector<std::vector<float>> out;
  rtas_render(*process, 4096, 0, &out);
  EXPECT_THAT(Calls(), ElementsAre("process 4096"));
  // The size the host tells afterwards reaches the effect.
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(128));
  EXPECT_THAT(Calls(), ElementsAre("off", "block 128", "on"));
  EXPECT_EQ(Faults(), 0);
}

TEST_F(RtasLoaderTest, ABufferSizeChangeSuspendsTheEffectHandsItTheSizeAndResumesIt) {
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(256));
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(kStereoToStereo);
  ASSERT_TRUE(process);
  Calls();
  std::vector<std::vector<float>> out;
  rtas_render(*process, 256, 0, &out);
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(1024));
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(1024));  // no change: nothing happens
  rtas_render(*process, 1024, 0, &out);
  EXPECT_THAT(Calls(), ElementsAre("process 256", "off", "block 1024", "on", "process 1024"));
  // The stream goes on where it was: frames 256 to 1279.
  EXPECT_EQ(out[1].front(), 256.0f);
  EXPECT_EQ(out[1].back(), 1279.0f);

  // Sizes no host has are refused and change nothing.
  for (int32_t frames : {0, -256, FxShared::kMaxBufferSize + 1}) {
    EXPECT_FALSE(plug_in_.Shared().SetCurrentBufferSize(frames)) << frames;
  }
  EXPECT_EQ(plug_in_.Shared().GetCurrentBufferSize(), 1024);
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Faults(), 0);
}

TEST_F(RtasLoaderTest, ALongRenderCallIsRenderedInSlicesWithEachEventInItsSlice) {
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(6000));
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(kStereoToStereo);
  ASSERT_TRUE(process);
  EXPECT_THAT(Calls(), ::testing::Contains("block 6000"));
  // Added out of order; one early and one late event land on the call's first and last frames.
  ASSERT_TRUE(process->AddMidiEvent(4096, 0x90, 60, 64));
  ASSERT_TRUE(process->AddMidiEvent(4095, 0x80, 60, 0));
  ASSERT_TRUE(process->AddMidiEvent(-20, 0x90, 60, 127));
  ASSERT_TRUE(process->AddMidiEvent(9000, 0x80, 60, 0));
  std::vector<std::vector<float>> out;
  rtas_render(*process, 6000, 0, &out);
  // The channel buffers hold 4096 frames: no processing call is longer.
  EXPECT_THAT(Calls(),
              ElementsAre("events 2 at 0", "process 4096", "events 2 at 0", "process 1904"));
  for (int frame = 0; frame < 6000; ++frame) {
    ASSERT_EQ(out[1][frame], static_cast<float>(frame)) << frame;
  }
  EXPECT_EQ(out[0][0], 1.0f);
  EXPECT_EQ(out[0][4094], 1.0f);
  EXPECT_EQ(out[0][4095], 0.0f);
  EXPECT_EQ(out[0][4096], 64 / 127.0f);
  EXPECT_EQ(out[0][5998], 64 / 127.0f);
  EXPECT_EQ(out[0][5999], 0.0f);

  // A call longer than the size the host told goes in slices of that size; the events are
  // spent with the call they came for.
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(256));
  Calls();
  rtas_render(*process, 600, 0, &out);
  EXPECT_THAT(Calls(), ElementsAre("process 256", "process 256", "process 88"));
  EXPECT_EQ(Faults(), 0);
}

TEST_F(RtasLoaderTest, EachLayoutTakesItsChannelsAndTheEffectHearsSilenceForTheRest) {
  ASSERT_TRUE(plug_in_.Shared().SetCurrentBufferSize(64));
  struct Case {
    uint32_t type;
    int32_t inputs;
    int32_t outputs;
    float first_output;  // the sum of the effect's inputs, each host input at 0.25
  };
  const Case cases[] = {{kMonoToMono, 1, 1, 0.25f},
                        {kMonoToStereo, 1, 2, 0.25f},
                        {kStereoToStereo, 2, 2, 0.5f}};
  for (const Case& each : cases) {
    std::unique_ptr<CEffectProcess> process = plug_in_.Create(each.type);
    ASSERT_TRUE(process);
    EXPECT_EQ(process->GetInputCount(), each.inputs);
    EXPECT_EQ(process->GetOutputCount(), each.outputs);
    std::vector<std::vector<float>> out;
    rtas_render(*process, 64, 0.25f, &out);
    ASSERT_EQ(out.size(), static_cast<size_t>(each.outputs));
    EXPECT_EQ(out[0], std::vector<float>(64, each.first_output)) << each.outputs;
    if (each.outputs == 2) {
      EXPECT_EQ(out[1][63], 63.0f);
    }
  }
  // Channels the host leaves out are rendered nowhere.
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(kStereoToStereo);
  ASSERT_TRUE(process);
  std::vector<float> left(64, -1.0f);
  float* outputs[] = {left.data(), nullptr};
  process->Render(nullptr, outputs, 64);
  EXPECT_EQ(left, std::vector<float>(64, 0.0f));
  process->Render(nullptr, nullptr, 64);
  EXPECT_EQ(Faults(), 0);
}

TEST_F(RtasLoaderTest, ReleasingAnInstanceSwitchesTheEffectOffAndClosesIt) {
  std::unique_ptr<CEffectProcess> process = plug_in_.Create(kMonoToStereo);
  ASSERT_TRUE(process);
  Calls();
  process.reset();
  EXPECT_THAT(Calls(), ElementsAre("off", "close"));
}

}  // namespace

// Without the test's own reference to the support file.
TEST(RtasLoaderUnloadTest, TheBuildUnloadsWithTheLastInstanceThatUsesIt) {
  RecordingRtas rtas;
  ASSERT_TRUE(rtas.Load());
  RtasPlugIn& plug_in = rtas.plug_in;
  const std::string plug_in_file = rtas.folder.PlugInFile();
  std::unique_ptr<CEffectProcess> first = plug_in.Create(kMonoToMono);
  std::unique_ptr<CEffectProcess> second = plug_in.Create(kStereoToStereo);
  ASSERT_TRUE(first && second);
  first.reset();
  EXPECT_TRUE(rtas_support_loaded(plug_in_file));
  second.reset();
  EXPECT_FALSE(rtas_support_loaded(plug_in_file));
  plug_in.Unload();
  EXPECT_FALSE(PluginModule::IsLoaded(plug_in_file));
}

TEST(RtasLoaderFailureTest, EachMissingOrBrokenBuildGivesTheLoadMessageAndNoInstance) {
  struct Case {
    const char* what;
    const char* file;  // copied in as `name`; null for none
    const char* name;
  };
  const Case cases[] = {
      {"missing", nullptr, nullptr},
      {"renamed", LYRANT_RTAS_RECORDING_EFFECT, "LyrantSupportRtas.old"},
      {"no entry point", LYRANT_RTAS_NO_ENTRY_EFFECT, kSupportFileName},
      {"wrong magic", LYRANT_RTAS_WRONG_MAGIC_EFFECT, kSupportFileName},
      {"not a module", nullptr, kSupportFileName},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    RtasFolder folder;
    if (each.file) {
      ASSERT_TRUE(folder.Add(each.file, each.name));
    } else if (each.name) {
      std::ofstream(folder.File(each.name)) << "MZ but nothing of a module\n";
    }
    RtasPlugIn plug_in;
    std::string error;
    ASSERT_TRUE(plug_in.Load(folder.PlugInFile(), &error)) << error;
    ASSERT_TRUE(plug_in.Shared().SetCurrentBufferSize(256));
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(plug_in.Create(kStereoToStereo), nullptr);
      EXPECT_FALSE(rtas_support_loaded(folder.PlugInFile()));
    }
    const std::vector<RtasReport> reports = RtasPlugIn::Reports();
    ASSERT_EQ(reports.size(), 2u);
    for (const RtasReport& report : reports) {
      EXPECT_EQ(report.kind, kKitReportShown);
      EXPECT_EQ(report.text, "The plug-in failed to load.");
    }
    // The group answers on as before.
    EXPECT_EQ(plug_in.Group().CountEffectTypes(), 3);
  }
}
