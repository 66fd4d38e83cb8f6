// What any host may throw at an effect of our layer: unknown requests, indexes outside the
// ranges, null pointers, absurd rates and sizes, texts without an end, calls after effClose.
// Each answers 0 (or nothing) and changes nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "hosts/vst/layer/aeff_editor.h"
#include "hosts/vst/layer/vst_text.h"
#include "tests/tools/vst_host/probe_effect.h"

namespace {

// Calls go through the function pointer in the effect's own record, as a host makes them, so the
// tests cover the layer's entry point and not just the C++ methods behind it.
intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

// The probe's whole observable state: its chunk text and its parameters.
std::vector<uint8_t> StateOf(AEffect* effect) {
  // The effect hands out a pointer to memory of its own and answers the size; the bytes are copied
  // here and the pointer is not freed.
  void* data = nullptr;
  const intptr_t size = Dispatch(effect, effGetChunk, 0, 0, &data);
  std::vector<uint8_t> state(static_cast<const uint8_t*>(data),
                             static_cast<const uint8_t*>(data) + size);
  for (int i = 0; i < effect->numParams; ++i) {
    const float value = effect->getParameter(effect, i);
    // Parameters are appended as raw bytes, so two states compare bit for bit: even a NaN that
    // slipped in would compare by its pattern and not spoil the equality.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
    state.insert(state.end(), bytes, bytes + sizeof value);
  }
  return state;
}

// Gives every test a live effect with two known settings, parameter 0 at 0.5 and program 2. Tests
// that expect nothing to change rely on these values.
class VstLayerTest : public ::testing::Test {
 protected:
  VstLayerTest() : probe_(new ProbeEffect(nullptr)), effect_(probe_->getAeffect()) {
    effect_->setParameter(effect_, 0, 0.5f);
    Dispatch(effect_, effSetProgram, 0, 2);
  }
  // The probe is ended by effClose and not by delete, as a host would do it. A test that closes it
  // early must set probe_ to null, or it would be closed twice.
  ~VstLayerTest() override {
    if (probe_) Dispatch(effect_, effClose);
  }

  ProbeEffect* probe_;
  AEffect* effect_;
};

TEST_F(VstLayerTest, UnknownRequestsAnswerZeroAndChangeNothing) {
  const std::vector<uint8_t> before = StateOf(effect_);
  char buffer[64] = "untouched";
  // The two extremes of the type are there to catch an opcode used as a table index before its
  // range is checked.
  const int32_t kUnknown[] = {-1,
                              80,
                              81,
                              127,
                              1000,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min()};
  for (int32_t opcode : kUnknown) {
    EXPECT_EQ(Dispatch(effect_, opcode, 1, 1, buffer, 1.0f), 0) << opcode;
    // The same requests with a negative index, no buffer and a NaN, so that nothing is touched
    // before the opcode is recognised.
    EXPECT_EQ(Dispatch(effect_, opcode, -7, -1, nullptr, NAN), 0) << opcode;
  }
  // Requests of the interface this effect has nothing for answer 0 as well.
  for (int32_t opcode :
       {effGetVu, effEditDraw, effEditMouse, effEditKey, effEditTop, effEditSleep,
        effGetCurrentPosition, effOfflineRun, effProcessVarIo, effSetSpeakerArrangement,
        effGetSpeakerArrangement, effShellGetNextPlugin, effSetPanLaw, effGetMidiKeyName}) {
    EXPECT_EQ(Dispatch(effect_, opcode, 0, 0, buffer), 0) << opcode;
  }
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(StateOf(effect_), before);
}

TEST_F(VstLayerTest, IndexesOutsideTheRangesAnswerZeroAndWriteNothing) {
  const std::vector<uint8_t> before = StateOf(effect_);
  // The parameter count itself is the first index past the end; the two extremes catch range
  // checks that overflow.
  const int32_t kOutside[] = {-1, ProbeEffect::kParameterCount, std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min()};
  for (int32_t index : kOutside) {
    char text[64] = "untouched";
    for (int32_t opcode : {effGetParamLabel, effGetParamDisplay, effGetParamName, effCanBeAutomated,
                           effString2Parameter, effGetParameterProperties}) {
      EXPECT_EQ(Dispatch(effect_, opcode, index, 0, text), 0) << opcode << " " << index;
    }
    EXPECT_STREQ(text, "untouched");
    // A write outside the range must not land on a neighbouring parameter; the state comparison at
    // the end of the test would show it.
    effect_->setParameter(effect_, index, 0.25f);
    EXPECT_EQ(effect_->getParameter(effect_, index), 0.0f);
  }
  // With 64-bit pointers the largest value narrows to -1 when cast to int32_t, so the copy request
  // sees another bad index instead of a huge one.
  for (intptr_t program : {intptr_t{-1}, intptr_t{ProbeEffect::kProgramCount},
                           intptr_t{std::numeric_limits<intptr_t>::max()}}) {
    Dispatch(effect_, effSetProgram, 0, program);
    EXPECT_EQ(Dispatch(effect_, effCopyProgram, static_cast<int32_t>(program)), 0);
  }
  char name[64] = "untouched";
  EXPECT_EQ(Dispatch(effect_, effGetProgramNameIndexed, ProbeEffect::kProgramCount, 0, name), 0);
  EXPECT_STREQ(name, "untouched");
  // Still the fixture's program: none of the selections above was taken.
  EXPECT_EQ(Dispatch(effect_, effGetProgram), 2);
  EXPECT_EQ(StateOf(effect_), before);
}

TEST_F(VstLayerTest, NullPointersAnswerZero) {
  const std::vector<uint8_t> before = StateOf(effect_);
  // Index 0 and value 16 are acceptable to these requests, so the null pointer is the one thing
  // that can make them answer 0. For effSetChunk the 16 is a plausible size with no data behind
  // it.
  for (int32_t opcode :
       {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
        effEditGetRect, effGetChunk, effSetChunk, effProcessEvents, effString2Parameter,
        effGetProgramNameIndexed, effGetInputProperties, effGetOutputProperties, effGetEffectName,
        effGetVendorString, effGetProductString, effCanDo, effGetParameterProperties,
        effGetMidiProgramName}) {
    EXPECT_EQ(Dispatch(effect_, opcode, 0, 16, nullptr), 0) << opcode;
  }
  EXPECT_EQ(StateOf(effect_), before);
}

TEST_F(VstLayerTest, ValuesAndSizesThatMakeNoSenseAreIgnored) {
  // Values that are not finite are dropped, leaving the fixture's 0.5, while finite values outside
  // the range are clamped: 1.5 becomes 1 and -0.5 becomes 0.
  effect_->setParameter(effect_, 0, NAN);
  effect_->setParameter(effect_, 0, INFINITY);
  EXPECT_EQ(effect_->getParameter(effect_, 0), 0.5f);
  effect_->setParameter(effect_, 0, 1.5f);
  EXPECT_EQ(effect_->getParameter(effect_, 0), 1.0f);
  effect_->setParameter(effect_, 0, -0.5f);
  EXPECT_EQ(effect_->getParameter(effect_, 0), 0.0f);

  // Good values first, so that the checks below can tell a refused value from one that was never
  // set.
  Dispatch(effect_, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  Dispatch(effect_, effSetBlockSize, 0, 512);
  for (float rate : {0.0f, -44100.0f, NAN, INFINITY}) {
    Dispatch(effect_, effSetSampleRate, 0, 0, nullptr, rate);
  }
  // The low 32 bits of 1 << 40 are all zero, so a size narrowed before it is checked would look
  // like 0; it has to be judged at its full width.
  for (intptr_t size : {intptr_t{0}, intptr_t{-5}, intptr_t{1} << 40}) {
    Dispatch(effect_, effSetBlockSize, 0, size);
  }
  EXPECT_EQ(probe_->getSampleRate(), 48000.0f);
  EXPECT_EQ(probe_->getBlockSize(), 512);

  const std::vector<uint8_t> before = StateOf(effect_);
  // The text asks for program 0 where the fixture chose 2, so a chunk taken in spite of its size
  // would show in the state.
  char chunk[] = "probe level=1 hold=1 program=0";
  for (intptr_t size : {intptr_t{0}, intptr_t{-1}, intptr_t{1} << 40}) {
    EXPECT_EQ(Dispatch(effect_, effSetChunk, 0, size, chunk), 0);
  }
  EXPECT_EQ(StateOf(effect_), before);
}

TEST_F(VstLayerTest, TextsFromTheHostAreReadNoFurtherThanTheirLimit) {
  // A program name with no end: the effect reads the interface's 24 characters and no more.
  std::vector<char> endless(kVstMaxProgNameLen + 1, 'n');
  // The vector holds one character more than the limit and no terminating zero. Reading on past it
  // would leave the allocation, which a memory checker reports.
  EXPECT_EQ(Dispatch(effect_, effSetProgramName, 0, 0, endless.data()), 0);
  char capability[200];
  std::memset(capability, 'c', sizeof capability - 1);
  capability[sizeof capability - 1] = '\0';
  // A capability of 199 characters is far longer than any real one. The answer is -1, a plain no,
  // and not the 0 that means the effect does not know.
  EXPECT_EQ(Dispatch(effect_, effCanDo, 0, 0, capability), -1);

  char copied[8];
  // The limit counts characters without the terminating zero: 7 characters and the zero fill the 8
  // bytes exactly.
  vst_copy_text(copied, "abcdefghij", 7);
  EXPECT_STREQ(copied, "abcdefg");
  // The buffer still holds the text from before, so the empty result proves that a null source
  // writes a terminator.
  vst_copy_text(copied, nullptr, 7);
  EXPECT_STREQ(copied, "");
}

TEST_F(VstLayerTest, RecordsAnswerTheHostsCopyOfThePropertiesItKeeps) {
  MidiProgramName name;
  // The record is filled with a pattern so that a field written by a refused request would stand
  // out. The program index is then set as a host sets it, being input to the request.
  std::memset(&name, 0x7F, sizeof name);
  name.thisProgramIndex = 5;
  EXPECT_EQ(Dispatch(effect_, effGetMidiProgramName, 0, 0, &name), 0);  // the probe has none
  EXPECT_EQ(name.thisProgramIndex, 5);
  EXPECT_EQ(name.midiProgram, 0x7F);

  VstPinProperties pin;
  std::memset(&pin, 0x7F, sizeof pin);
  EXPECT_EQ(Dispatch(effect_, effGetInputProperties, 0, 0, &pin), 0);
  // Four bytes of the pattern, all still in place.
  EXPECT_EQ(pin.flags, 0x7F7F7F7F);
}

TEST_F(VstLayerTest, AnEffectWithoutEditorReportsNone) {
  EXPECT_FALSE(effect_->flags & effFlagsHasEditor);
  // Pointing it at itself merely makes it non-null, so the null found further down must have been
  // written by the layer.
  ERect* rect = reinterpret_cast<ERect*>(&rect);
  EXPECT_EQ(Dispatch(effect_, effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(Dispatch(effect_, effEditOpen, 0, 0, this), 0);
  EXPECT_EQ(Dispatch(effect_, effEditKeyDown, 'a', 0, nullptr, 0), 0);

  // The flag in the record follows the editor: a host reads it there without a call, so attaching
  // and detaching both have to update it.
  probe_->setEditor(new AEffEditor(probe_));
  EXPECT_TRUE(effect_->flags & effFlagsHasEditor);
  // The plain base editor has no rectangle to give, so even with an editor attached the answer is
  // 0, and the host's pointer is cleared.
  EXPECT_EQ(Dispatch(effect_, effEditGetRect, 0, 0, &rect), 0);
  EXPECT_EQ(rect, nullptr);
  EXPECT_EQ(Dispatch(effect_, effEditOpen, 0, 0, this), 1);
  EXPECT_TRUE(probe_->getEditor()->isOpen());
  Dispatch(effect_, effEditClose);
  EXPECT_FALSE(probe_->getEditor()->isOpen());
  probe_->setEditor(nullptr);
  EXPECT_FALSE(effect_->flags & effFlagsHasEditor);
}

TEST_F(VstLayerTest, DoublePrecisionIsNotOfferedAndRendersSilence) {
  EXPECT_FALSE(effect_->flags & effFlagsCanDoubleReplacing);
  // Filled with 7 so that silence has to be written; buffers left alone would fail the comparison.
  std::vector<double> left(32, 7.0), right(32, 7.0);
  double* outputs[] = {left.data(), right.data()};
  effect_->processDoubleReplacing(effect_, nullptr, outputs, 32);
  EXPECT_EQ(left, std::vector<double>(32, 0.0));
  EXPECT_EQ(right, std::vector<double>(32, 0.0));
}

TEST_F(VstLayerTest, ARecordCalledAfterCloseAnswersNothing) {
  EXPECT_EQ(Dispatch(effect_, effClose), 1);
  // Keeps the fixture's destructor from closing the effect a second time.
  probe_ = nullptr;
  // The record stays readable; every entry now finds no effect behind it.
  EXPECT_EQ(effect_->magic, kEffectMagic);
  char text[32] = "untouched";
  // The range includes effClose itself, so a second close is seen to answer 0 where the first
  // answered 1.
  for (int32_t opcode = effOpen; opcode <= effGetNumMidiOutputChannels; ++opcode) {
    EXPECT_EQ(Dispatch(effect_, opcode, 0, 1, opcode == effClose ? nullptr : text), 0) << opcode;
  }
  EXPECT_STREQ(text, "untouched");
  effect_->setParameter(effect_, 0, 1.0f);
  EXPECT_EQ(effect_->getParameter(effect_, 0), 0.0f);
  std::vector<float> left(16, 3.0f), right(16, 3.0f);
  float* outputs[] = {left.data(), right.data()};
  effect_->processReplacing(effect_, nullptr, outputs, 16);
  effect_->process(effect_, nullptr, outputs, 16);
  // With no effect left the buffer is not even silenced: the 3s stay, unlike the double precision
  // call above, which writes zeros.
  EXPECT_EQ(left, std::vector<float>(16, 3.0f));
}

TEST_F(VstLayerTest, RenderingWithoutOutputsOrFramesDoesNothing) {
  std::vector<float> left(16, 3.0f), right(16, 3.0f);
  float* outputs[] = {left.data(), right.data()};
  effect_->processReplacing(effect_, nullptr, nullptr, 16);
  effect_->processReplacing(effect_, nullptr, outputs, 0);
  effect_->processReplacing(effect_, nullptr, outputs, -16);
  EXPECT_EQ(left, std::vector<float>(16, 3.0f));
  // The same buffers with a real frame count are written, which shows that the three calls before
  // were refused for their arguments.
  effect_->processReplacing(effect_, nullptr, outputs, 16);
  EXPECT_EQ(left, std::vector<float>(16, 0.0f));
}

// Throws from the audio, chunk and parameter calls, with two unrelated exception types, so that a
// handler for just one of them would not be enough.
class ThrowingEffect : public ProbeEffect {
 public:
  ThrowingEffect() : ProbeEffect(nullptr) {}
  void processReplacing(float**, float**, int32_t) override { throw std::runtime_error("block"); }
  int32_t getChunk(void**, bool) override { throw std::bad_alloc(); }
  float getParameter(int32_t) override { throw std::runtime_error("read"); }
};

// The host calls through plain function pointers and cannot be expected to catch C++ exceptions,
// so each entry has to turn one into a harmless answer.
TEST(VstLayerExceptionsTest, NothingThrownInsideReachesTheHost) {
  AEffect* effect = (new ThrowingEffect())->getAeffect();
  void* data = effect;
  EXPECT_EQ(Dispatch(effect, effGetChunk, 0, 0, &data), 0);
  EXPECT_EQ(effect->getParameter(effect, 0), 0.0f);
  std::vector<float> left(16, 3.0f), right(16, 3.0f);
  float* outputs[] = {left.data(), right.data()};
  effect->processReplacing(effect, nullptr, outputs, 16);
  // A block that fails halfway is replaced by silence, since the host would otherwise play
  // whatever the buffers held.
  EXPECT_EQ(left, std::vector<float>(16, 0.0f));
  EXPECT_EQ(right, std::vector<float>(16, 0.0f));
  // The effect can still be closed after it has thrown; this also ends it, as no fixture does so
  // here.
  EXPECT_EQ(Dispatch(effect, effClose), 1);
}

}  // namespace
