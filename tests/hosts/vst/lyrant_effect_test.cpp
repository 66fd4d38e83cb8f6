// The instrument's effect as a host first meets it: the record, the declared product, the texts
// and answers that need no running instrument, and everything a host may throw at it.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <memory>
#include <vector>

#include "tests/hosts/vst/lyrant_plugin.h"

#ifdef _WIN32
#include <windows.h>

#include <filesystem>

#include "tools/vst_host/plugin_module.h"
#include "tools/vst_host/vst_plugin_library.h"
#endif

namespace {

TEST(LyrantEffectTest, DeclaresTheInstrumentToTheHost) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  const AEffect* record = effect->GetEffect();
  EXPECT_EQ(record->magic, kEffectMagic);
  EXPECT_EQ(record->numPrograms, 128);
  EXPECT_EQ(record->numParams, 176);
  EXPECT_EQ(record->numInputs, 0);
  EXPECT_EQ(record->numOutputs, 2);
  EXPECT_EQ(record->uniqueID, 0x4C79726E);  // "Lyrn"
  // An editor where there are windows to show it in (not in the native build); no VU, no clip.
#ifdef _WIN32
  const int32_t editor = effFlagsHasEditor;
#else
  const int32_t editor = 0;
#endif
  EXPECT_EQ(record->flags,
            editor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsIsSynth);
  EXPECT_EQ(effect->GetEffectName(), "Lyrant ZR-3 1.1");
  char text[512] = {};
  EXPECT_EQ(effect->Dispatch(effGetVendorString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Orvanel");
  EXPECT_EQ(effect->Dispatch(effGetProductString, 0, 0, text), 1);
  EXPECT_STREQ(text, "Lyrant ZR-3 1.1");
  EXPECT_EQ(effect->Dispatch(effGetVendorVersion), 2);
  EXPECT_EQ(effect->Dispatch(effGetPlugCategory), kPlugCategSynth);
  EXPECT_EQ(effect->Dispatch(effGetVstVersion), kVstVersion);
}

TEST(LyrantEffectTest, AnswersCapabilitiesAndPins) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->CanDo("receiveVstEvents"), 1);
  EXPECT_EQ(effect->CanDo("RECEIVEVSTEVENTS"), 1);
  EXPECT_EQ(effect->CanDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(effect->CanDo("receiveVstTimeInfo"), -1);
  EXPECT_EQ(effect->CanDo(""), -1);
  VstPinProperties pin;
  for (int index = 0; index < 2; ++index) {
    std::memset(&pin, 0, sizeof pin);
    ASSERT_EQ(effect->Dispatch(effGetOutputProperties, index, 0, &pin), 1);
    EXPECT_STREQ(pin.label, index == 0 ? "Lyrant ZR-3 1.1 1" : "Lyrant ZR-3 1.1 2");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
  }
  EXPECT_EQ(effect->Dispatch(effGetOutputProperties, 2, 0, &pin), 0);
  EXPECT_EQ(effect->Dispatch(effGetOutputProperties, -1, 0, &pin), 0);
  EXPECT_EQ(effect->Dispatch(effGetInputProperties, 0, 0, &pin), 0);
}

TEST(LyrantEffectTest, ARecordFromAHostWithoutVersionIsRefused) {
  std::string error;
  VstPluginEntryProc entry = lyrant_plugin_entry(&error);
  ASSERT_NE(entry, nullptr) << error;
  EXPECT_EQ(entry([](AEffect*, int32_t, int32_t, intptr_t, void*, float) -> intptr_t { return 0; }),
            nullptr);
  EXPECT_EQ(entry(nullptr), nullptr);
}

// Every request of the interface, with arguments a careless or hostile host might send, at each
// stage of the effect's life: nothing may crash, and the effect keeps working afterwards.
void SweepEveryRequest(VstHostedEffect& effect) {
  std::vector<char> buffer(4096, 0);
  const int32_t kIndexes[] = {0, -1, 1000, std::numeric_limits<int32_t>::max()};
  const intptr_t kValues[] = {0, -1, 16};  // sizes within the buffer: a host owns that much
  for (int32_t opcode = 0; opcode < 128; ++opcode) {
    if (opcode == effClose || opcode == effMainsChanged || opcode == effOpen) continue;
    for (int32_t index : kIndexes) {
      for (intptr_t value : kValues) {
        std::fill(buffer.begin(), buffer.end(), 0);
        effect.Dispatch(opcode, index, value, nullptr, -1.0f);
        effect.Dispatch(opcode, index, value, buffer.data(), 0.5f);
      }
    }
  }
  for (int32_t index : kIndexes) {
    effect.SetParameter(index, 0.5f);
    effect.GetParameter(index);
  }
}

TEST(LyrantEffectTest, SurvivesEveryRequestBeforeOpenAndAfterSuspend) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  SweepEveryRequest(*effect);
  effect->Open();
  effect->SetSampleRate(44100);
  effect->SetBlockSize(256);
  effect->Resume();
  effect->Suspend();
  SweepEveryRequest(*effect);
  std::vector<float> left(256), right(256);
  effect->RenderBlock(256, left.data(), right.data());
  effect->Close();
}

TEST(LyrantEffectTest, OnlyOpenStartsTheInstrumentOnTheThreadThatRenders) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  std::vector<float> left(64, 1.0f), right(64, 1.0f);
  effect->SetBlockSize(64);
  effect->RenderBlock(64, left.data(), right.data());
  EXPECT_EQ(left, std::vector<float>(64, 0.0f));  // silence until there is an instrument
  // This thread renders: calls that start the instrument elsewhere do not start it here.
  EXPECT_EQ(effect->GetParameterName(0), "");
  effect->Resume();
  // Not started: the state the host hands over comes back as it came.
  const std::vector<uint8_t> state = {'<', 'x', '/', '>'};
  effect->SetChunk(state);
  EXPECT_EQ(effect->GetChunk(), state);
  effect->Open();
  const std::vector<uint8_t> started = effect->GetChunk();
  EXPECT_GT(started.size(), 16u);
  EXPECT_EQ(std::string(started.begin(), started.begin() + 5), "KIVZ ");
  EXPECT_NE(effect->GetParameterName(0), "");
}

TEST(LyrantEffectTest, ARecordKeptAfterCloseAnswersNothing) {
  std::unique_ptr<VstHostedEffect> effect = lyrant_plugin_create();
  ASSERT_TRUE(effect);
  AEffect* record = effect->GetEffect();
  effect->Open();
  effect->Close();
  char text[64] = "untouched";
  EXPECT_EQ(record->dispatcher(record, effGetEffectName, 0, 0, text, 0), 0);
  EXPECT_EQ(record->dispatcher(record, effClose, 0, 0, nullptr, 0), 0);
  EXPECT_STREQ(text, "untouched");
  EXPECT_EQ(record->getParameter(record, 0), 0.0f);
  float left[16] = {}, right[16] = {};
  float* outputs[] = {left, right};
  record->processReplacing(record, nullptr, outputs, 16);
}

#if defined(_WIN32) && !defined(LYRANT_VST_LINKED_IN)
// A host unloads the plug-in file once its last effect closed, also while the thread that made
// the calls lives on (its GUI thread): nothing the calls left on that thread keeps the file
// loaded. A copy of the file is loaded beside the one the tests share, as a second file.
TEST(LyrantEffectTest, TheFileUnloadsAfterItsEffectClosedWhileTheCallingThreadLivesOn) {
  const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) /
                                     ("LyrantVstUnload" + std::to_string(GetCurrentProcessId()) +
                                      ".dll");
  std::filesystem::copy_file(std::filesystem::u8path(LYRANT_VST_PLUGIN), copy,
                             std::filesystem::copy_options::overwrite_existing);
  {
    VstPluginLibrary library;
    std::string error;
    ASSERT_TRUE(library.Load(copy.u8string(), &error)) << error;
    std::unique_ptr<VstHostedEffect> effect = VstHostedEffect::Create(library.GetEntry(), &error);
    ASSERT_TRUE(effect) << error;
    // Calls that take the effect's locks on this thread.
    char name[kVstMaxProgNameLen + 1] = {};
    effect->Dispatch(effGetProgramName, 0, 0, name);
    effect->GetChunk();
    effect->Close();
  }
  EXPECT_FALSE(PluginModule::IsLoaded(copy.u8string()));
  std::error_code ignored;
  std::filesystem::remove(copy, ignored);
}
#endif

}  // namespace
