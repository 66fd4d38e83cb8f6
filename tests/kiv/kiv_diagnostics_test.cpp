/*
 * Runs the reporting and question calls against a ScriptedInteraction, which keeps what would have
 * been shown in script.boxes and hands queued answers back to the questions in order. Two things
 * outlive a single call: the flag that lets an error end the message loop, and a pending quit
 * request, which is removed by taking it. The fixture resets both after each test, since the tests
 * depend on starting with the flag off and no request waiting.
 */
#include "kiv/kiv_diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "kiv/platform/kiv_platform.h"
#include "tests/support/scripted_interaction.h"

namespace {

class DiagnosticsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    kiv_set_error_ends_message_loop(false);
    int ignored;
    // Takes requests until none is left; one that stayed behind would be found by a later test
    // that expects none.
    while (kiv_platform_take_quit_request(&ignored)) {
    }
  }
  ScriptedInteraction script;
};

TEST_F(DiagnosticsTest, WarningAndErrorShowTheirBoxes) {
  kiv_warning(nullptr, "file.cpp", 12, "Level %d too high.\n", 7);
  // The file name and line number are passed along but do not appear in the box text checked
  // below.
  kiv_error(nullptr, "file.cpp", 13, "%s", kiv_text::kLoad);
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[0].text, "Level 7 too high.\n");
  EXPECT_EQ(script.boxes[0].caption, "Warning");
  EXPECT_EQ(script.boxes[0].icon, KivBoxIcon::Warning);
  EXPECT_EQ(script.boxes[1].text, "Load error.\n");
  EXPECT_EQ(script.boxes[1].caption, "Error");
  EXPECT_EQ(script.boxes[1].icon, KivBoxIcon::Error);
}

TEST_F(DiagnosticsTest, UserTextIsShownLiterally) {
  // The _text form takes a finished string. Used as a format, the %s and %n in this preset name
  // would reach for arguments that were never passed.
  kiv_warning_text(nullptr, "file.cpp", 1, "Preset \"100% %s %n\" cannot be deleted.");
  ASSERT_EQ(script.boxes.size(), 1u);
  EXPECT_EQ(script.boxes[0].text, "Preset \"100% %s %n\" cannot be deleted.");
}

TEST_F(DiagnosticsTest, LongReportsAreCut) {
  // The length has to exceed kKivMaxReportLength, or nothing would be cut and the comparison would
  // fail.
  std::string long_text(5000, 'x');
  kiv_warning(nullptr, "file.cpp", 1, "%s", long_text.c_str());
  ASSERT_EQ(script.boxes.size(), 1u);
  EXPECT_EQ(script.boxes[0].text.size(), static_cast<size_t>(kKivMaxReportLength));
}

TEST_F(DiagnosticsTest, QuestionAnswers) {
  script.Answer(KivAnswer::Yes);
  script.Answer(KivAnswer::No);
  // The second argument shows up in neither the text nor the caption. The two calls use up the
  // queued Yes and No in that order.
  EXPECT_TRUE(kiv_question(nullptr, "ignored", "Replace \"%s\"?", "Bow"));
  EXPECT_FALSE(kiv_question(nullptr, "ignored", "Replace \"%s\"?", "Bow"));
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[0].text, "Replace \"Bow\"?");
  EXPECT_EQ(script.boxes[0].caption, "Question");
  EXPECT_EQ(script.boxes[0].buttons, KivBoxButtons::YesNo);

  // No, Yes and Cancel map to 0, 1 and 2. Ok is not among the buttons of this box and counts as
  // Cancel, so an unexpected answer is not taken for consent.
  const struct {
    KivAnswer answer;
    int code;
  } cases[] = {{KivAnswer::No, 0}, {KivAnswer::Yes, 1}, {KivAnswer::Cancel, 2}, {KivAnswer::Ok, 2}};
  for (const auto& c : cases) {
    script.Answer(c.answer);
    EXPECT_EQ(kiv_question_cancel_text(nullptr, "Save?"), c.code);
  }
  // Looks at the box from the last pass of the loop.
  EXPECT_EQ(script.boxes.back().buttons, KivBoxButtons::YesNoCancel);
}

TEST_F(DiagnosticsTest, ErrorEndsTheMessageLoopOnlyWhereAllowed) {
  int code = 0;
  // The flag is still off here, so the error shows its box and leaves no quit request.
  kiv_error(nullptr, "file.cpp", 1, "%s", kiv_text::kObjectInit);
  EXPECT_FALSE(kiv_platform_take_quit_request(&code)) << "a plug-in must never quit its host";

  kiv_set_error_ends_message_loop(true);
  kiv_error(nullptr, "file.cpp", 1, "%s", kiv_text::kObjectInit);
  ASSERT_TRUE(kiv_platform_take_quit_request(&code));
  // The request carries exit code 1. The box count below shows that ending the loop comes in
  // addition to the box and does not replace it.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(script.boxes.size(), 2u);
}

TEST_F(DiagnosticsTest, RealtimeThreadOnlyLogs) {
  // Switched on so that the missing quit request at the end is due to the realtime thread and not
  // to the flag.
  kiv_set_error_ends_message_loop(true);
  std::thread audio([] {
    // Marks the current thread as realtime while this object lives. The mark belongs to the
    // thread, so the test's own thread still reads as unmarked afterwards.
    KivRealtimeThreadScope realtime;
    EXPECT_TRUE(kiv_on_realtime_thread());
    kiv_error(nullptr, "file.cpp", 1, "%s", kiv_text::kMemoryAllocation);
    kiv_warning(nullptr, "file.cpp", 1, "%s", kiv_text::kLoad);
    // No answer is queued: on this thread the question returns false without asking.
    EXPECT_FALSE(kiv_question_text(nullptr, "Learn?"));
  });
  // Joined before script.boxes is read, so the two threads do not touch it at the same time.
  audio.join();
  EXPECT_TRUE(script.boxes.empty());
  EXPECT_FALSE(kiv_on_realtime_thread());
  int code;
  EXPECT_FALSE(kiv_platform_take_quit_request(&code));
}

// The match is exact, including spelling and the trailing newline, so a changed constant needs the
// same change here. The two lists are paired by index and must keep the same order.
TEST(DiagnosticsTexts, FailureTextsAreVerbatim) {
  const char* const texts[] = {
      kiv_text::kDirectDrawInit,   kiv_text::kMemoryAllocation, kiv_text::kObjectInit,
      kiv_text::kBlitOperation,    kiv_text::kMenuInsertion,    kiv_text::kSurfaceCreation,
      kiv_text::kClipperInit,      kiv_text::kDeviceContext,    kiv_text::kFileOpening,
      kiv_text::kInvalidPointer,   kiv_text::kMissingObject,    kiv_text::kObjectCreation,
      kiv_text::kBitmapsNotFound,  kiv_text::kRegistry,         kiv_text::kAudioPortOpening,
      kiv_text::kNoAudioPort,      kiv_text::kLoad,             kiv_text::kSave,
      kiv_text::kProgramExecution, kiv_text::kNoInstrument,     kiv_text::kModuleNestedTooDeep,
      kiv_text::kAnormalRectangle, kiv_text::kOperationTimedOut};
  const char* const expected[] = {
      "DirectDraw initialization error.\n", "Memory allocation error.\n",
      "Object initialization error.\n",     "Blit operation error.\n",
      "Menu insertion error.\n",            "Surface creation error.\n",
      "Clipper initialization error.\n",    "Device context error.\n",
      "File opening error.\n",              "Invalid pointer eror.\n",
      "Missing object error.\n",            "Object creation error.\n",
      "Bitmaps not found.\n",               "Registry error.\n",
      "Audio port opening error.\n",        "No audio port found.\n",
      "Load error.\n",                      "Save error.\n",
      "Program execution error.\n",         "No instrument found.\n",
      "Module nested too deep.\n",          "Anormal rectangle.\n",
      "Operation timed out.\n"};
  // Both arrays hold pointers, so equal sizes mean equal counts. Without this, a text missing from
  // expected would let the loop read past its end.
  static_assert(sizeof texts == sizeof expected, "23 texts");
  for (size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) EXPECT_STREQ(texts[i], expected[i]);
}

}  // namespace
