/*
 * Drives the error, warning and question calls while a ScriptedInteraction records each box and
 * supplies the answers. A test queues its answers first, then makes the calls, then reads
 * script.boxes in call order. Two pieces of state outlive a single call: the switch that lets an
 * error ask the message loop to quit, and the pending quit request. The fixture clears both after
 * each test, so the tests don't depend on their order.
 */
#include "kiv/core/kiv_diagnostics.h"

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
    // A successful take uses up a request, so the loop runs until none is pending. The exit code
    // is of no interest here.
    while (kiv_platform_take_quit_request(&ignored)) {
    }
  }
  // gtest builds a new fixture for each test, so no box or answer carries over from one test to
  // the next.
  ScriptedInteraction script;
};

TEST_F(DiagnosticsTest, WarningAndErrorShowTheirBoxes) {
  // File name and line number don't appear in the box: the text compared below is the formatted
  // message and nothing else.
  kiv_warning(nullptr, "file.cpp", 12, "Level %d too high.\n", 7);
  kiv_error(nullptr, "file.cpp", 13, "%s", kiv_text::kLoad);
  // A fatal assertion, because the lines below index into boxes and would read past its end if one
  // were absent.
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[0].text, "Level 7 too high.\n");
  EXPECT_EQ(script.boxes[0].caption, "Warning");
  EXPECT_EQ(script.boxes[0].icon, KivBoxIcon::Warning);
  EXPECT_EQ(script.boxes[1].text, "Load error.\n");
  EXPECT_EQ(script.boxes[1].caption, "Error");
  EXPECT_EQ(script.boxes[1].icon, KivBoxIcon::Error);
}

TEST_F(DiagnosticsTest, UserTextIsShownLiterally) {
  // The _text calls take finished text. Used as a format, the %s and %n in this preset name would
  // fetch arguments that nobody passed.
  kiv_warning_text(nullptr, "file.cpp", 1, "Preset \"100% %s %n\" cannot be deleted.");
  ASSERT_EQ(script.boxes.size(), 1u);
  EXPECT_EQ(script.boxes[0].text, "Preset \"100% %s %n\" cannot be deleted.");
}

TEST_F(DiagnosticsTest, LongReportsAreCut) {
  std::string long_text(5000, 'x');
  kiv_warning(nullptr, "file.cpp", 1, "%s", long_text.c_str());
  ASSERT_EQ(script.boxes.size(), 1u);
  // The cut text fills the limit exactly: of 5000 characters, kKivMaxReportLength remain, with no
  // terminator counted.
  EXPECT_EQ(script.boxes[0].text.size(), static_cast<size_t>(kKivMaxReportLength));
}

TEST_F(DiagnosticsTest, QuestionAnswers) {
  // Answers are used up in the order they are queued: Yes goes to the first question, No to the
  // second.
  script.Answer(KivAnswer::Yes);
  script.Answer(KivAnswer::No);
  EXPECT_TRUE(kiv_question(nullptr, "ignored", "Replace \"%s\"?", "Bow"));
  EXPECT_FALSE(kiv_question(nullptr, "ignored", "Replace \"%s\"?", "Bow"));
  ASSERT_EQ(script.boxes.size(), 2u);
  EXPECT_EQ(script.boxes[0].text, "Replace \"Bow\"?");
  EXPECT_EQ(script.boxes[0].caption, "Question");
  EXPECT_EQ(script.boxes[0].buttons, KivBoxButtons::YesNo);

  // The three-way question returns a code, not a truth value: No gives 0, Yes 1, and both Cancel
  // and Ok give 2. A caller that tests only for non-zero would take a cancel for a yes.
  const struct {
    KivAnswer answer;
    int code;
  } cases[] = {{KivAnswer::No, 0}, {KivAnswer::Yes, 1}, {KivAnswer::Cancel, 2}, {KivAnswer::Ok, 2}};
  for (const auto& c : cases) {
    script.Answer(c.answer);
    EXPECT_EQ(kiv_question_cancel_text(nullptr, "Save?"), c.code);
  }
  EXPECT_EQ(script.boxes.back().buttons, KivBoxButtons::YesNoCancel);
}

TEST_F(DiagnosticsTest, ErrorEndsTheMessageLoopOnlyWhereAllowed) {
  int code = 0;
  // The switch is off here, so the error shows its box but leaves no quit request.
  kiv_error(nullptr, "file.cpp", 1, "%s", kiv_text::kObjectInit);
  EXPECT_FALSE(kiv_platform_take_quit_request(&code)) << "a plug-in must never quit its host";

  kiv_set_error_ends_message_loop(true);
  kiv_error(nullptr, "file.cpp", 1, "%s", kiv_text::kObjectInit);
  ASSERT_TRUE(kiv_platform_take_quit_request(&code));
  EXPECT_EQ(code, 1);
  // One box from each of the two errors: the quit request comes in addition to the box, not in
  // place of it.
  EXPECT_EQ(script.boxes.size(), 2u);
}

TEST_F(DiagnosticsTest, RealtimeThreadOnlyLogs) {
  // Switched on so that the missing quit request at the end is due to the realtime thread and not
  // to the switch.
  kiv_set_error_ends_message_loop(true);
  std::thread audio([] {
    // Marks the thread it is created on as realtime. The test's own thread stays unmarked, as the
    // check after the join confirms.
    KivRealtimeThreadScope realtime;
    EXPECT_TRUE(kiv_on_realtime_thread());
    kiv_error(nullptr, "file.cpp", 1, "%s", kiv_text::kMemoryAllocation);
    kiv_warning(nullptr, "file.cpp", 1, "%s", kiv_text::kLoad);
    // No box means no answer, and the question then counts as answered with no.
    EXPECT_FALSE(kiv_question_text(nullptr, "Learn?"));
  });
  audio.join();
  EXPECT_TRUE(script.boxes.empty());
  EXPECT_FALSE(kiv_on_realtime_thread());
  int code;
  EXPECT_FALSE(kiv_platform_take_quit_request(&code));
}

// Each standard failure text reaches the user whole and unchanged, as an error and as a
// warning, whichever entry reports it.
TEST_F(DiagnosticsTest, FailureTextsAreShownVerbatim) {
  // The expected texts are spelled out again instead of being taken from the constants, so a
  // changed constant fails the test.
  const struct {
    const char* constant;
    const char* shown;
  } texts[] = {
      {kiv_text::kDirectDrawInit, "DirectDraw initialization error.\n"},
      {kiv_text::kMemoryAllocation, "Memory allocation error.\n"},
      {kiv_text::kObjectInit, "Object initialization error.\n"},
      {kiv_text::kBlitOperation, "Blit operation error.\n"},
      {kiv_text::kMenuInsertion, "Menu insertion error.\n"},
      {kiv_text::kSurfaceCreation, "Surface creation error.\n"},
      {kiv_text::kClipperInit, "Clipper initialization error.\n"},
      {kiv_text::kDeviceContext, "Device context error.\n"},
      {kiv_text::kFileOpening, "File opening error.\n"},
      {kiv_text::kInvalidPointer, "Invalid pointer eror.\n"},
      {kiv_text::kMissingObject, "Missing object error.\n"},
      {kiv_text::kObjectCreation, "Object creation error.\n"},
      {kiv_text::kBitmapsNotFound, "Bitmaps not found.\n"},
      {kiv_text::kRegistry, "Registry error.\n"},
      {kiv_text::kAudioPortOpening, "Audio port opening error.\n"},
      {kiv_text::kNoAudioPort, "No audio port found.\n"},
      {kiv_text::kLoad, "Load error.\n"},
      {kiv_text::kSave, "Save error.\n"},
      {kiv_text::kProgramExecution, "Program execution error.\n"},
      {kiv_text::kNoInstrument, "No instrument found.\n"},
      {kiv_text::kModuleNestedTooDeep, "Module nested too deep.\n"},
      {kiv_text::kAnormalRectangle, "Anormal rectangle.\n"},
      {kiv_text::kOperationTimedOut, "Operation timed out.\n"},
  };
  for (const auto& text : texts) {
    // Boxes pile up over the calls; clearing them makes indexes 0 to 3 belong to this text alone.
    script.boxes.clear();
    kiv_error(nullptr, "file.cpp", 1, "%s", text.constant);
    kiv_error_text(nullptr, "file.cpp", 1, text.constant);
    kiv_warning(nullptr, "file.cpp", 1, "%s", text.constant);
    kiv_warning_text(nullptr, "file.cpp", 1, text.constant);
    ASSERT_EQ(script.boxes.size(), 4u);
    // Boxes 0 and 1 come from the two error calls, 2 and 3 from the two warning calls.
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(script.boxes[i].text, text.shown);
      EXPECT_EQ(script.boxes[i].caption, i < 2 ? "Error" : "Warning");
      EXPECT_EQ(script.boxes[i].buttons, KivBoxButtons::Ok);
    }
  }
}

}  // namespace
