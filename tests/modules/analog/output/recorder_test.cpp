// The recorder module: starting and stopping, what it records and reports, its state text, and
// choosing its file through the GUI side.
#include "modules/analog/output/recorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "kiv/services/kiv_queue_sink.h"
#include "kiv/services/kiv_synth_queue.h"
#include "kiv/platform/kiv_platform_services.h"
#include "modules/analog/output/sound_file_writer.h"
#include "modules/analog/output/wav_file_writer.h"
#include "tests/modular/test_modules.h"
#include "tests/support/scripted_interaction.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"
#include "tests/support/wired_rig.h"

namespace {

// Keeps what it is given, on one thread.
class MemoryWriter : public SoundFileWriter {
 public:
  // The defaults describe a 16-bit stereo writer, which is why the recorder answers 1 for 16 bit
  // and stereo in the tests below.
  MemoryWriter(int width = 16, int channels = 2) : SoundFileWriter(width, channels) {}
  void Close() override { ++closes; }
  bool Open() override {
    ++opens;
    return opens_succeed;
  }
  void Write(int channel_count, int frame_count, const float* const* channels) override {
    for (int i = 0; i < frame_count; ++i) {
      left.push_back(channels[0][i]);
      // The last channel serves as the right one, so a call with one channel fills both lists from
      // channel 0.
      right.push_back(channels[channel_count - 1][i]);
    }
  }
  bool HasTarget() const override { return has_target; }
  bool TakeStopped() override { return stopped; }
  bool SetTarget(const std::string& path) override {
    target = path;
    has_target = true;
    return true;
  }

  bool opens_succeed = true;
  bool has_target = true;
  bool stopped = false;
  int opens = 0;
  int closes = 0;
  std::string target;
  std::vector<float> left, right;
};

class RecorderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = rig.Add<t_recorder>(recorder_create("44100 1024 Recorder"));
    ASSERT_NE(recorder, nullptr);
    rig.Feed(recorder, 1, 2);
    ASSERT_TRUE(rig.Build());
    recorder->id = 624;
    recorder->notifier = &notifier;
    module_set_public(recorder, 1);
    writer = new MemoryWriter;
    // The fixture never deletes the writer and keeps a bare pointer to it, so a test that sets
    // another writer should leave this pointer alone afterwards.
    recorder_set_writer(recorder, writer);
  }

  int Send(int id, int value) {
    t_message message = message_make(message_int, id, recorder->id, value);
    return recorder->slots.receive_message(recorder, &message);
  }

  // Runs only the recorder, straight on its inputs. The frame count comes from left, so right must
  // be as long, or the end of the block keeps the samples of an earlier call.
  void Render(const std::vector<float>& left, const std::vector<float>& right) {
    std::copy(left.begin(), left.end(), rig.Fed(0));
    std::copy(right.begin(), right.end(), rig.Fed(1));
    recorder->slots.process(recorder, static_cast<int>(left.size()));
  }

  void ClearPosted() {
    // Posted messages can carry text, such as a file name, which clearing the vector would not
    // free.
    for (t_message& message : notifier.posted) message_free_text(&message);
    notifier.posted.clear();
  }

  // The parameter ids posted, in order.
  std::vector<int> PostedIds() const {
    std::vector<int> ids;
    for (const t_message& message : notifier.posted) ids.push_back(message.parameter_id);
    return ids;
  }

  int Answer(int id) {
    t_message message{};
    EXPECT_EQ(recorder->slots.get_parameter(recorder, id, &message), 0) << id;
    return static_cast<int>(message.value);
  }

  WiredRig rig;
  t_recorder* recorder = nullptr;
  MemoryWriter* writer = nullptr;
  CollectingWriter notifier;
};

TEST_F(RecorderTest, StartAndStopReportEveryStateOnce) {
  Send(recorder_start, 1);
  EXPECT_EQ(writer->opens, 1);
  EXPECT_EQ(recorder->flags & recorder_flag_recording, recorder_flag_recording);
  // The file name is reported where its text can be made, never from the audio thread.
  EXPECT_EQ(PostedIds(), (std::vector<int>{1, 6, 7, 4, 5, 3, 9}));
  EXPECT_EQ(Answer(recorder_start), 1);
  EXPECT_EQ(Answer(recorder_16_bit), 1);
  EXPECT_EQ(Answer(recorder_stereo), 1);
  EXPECT_EQ(Answer(recorder_8_bit), 0);
  EXPECT_EQ(Answer(recorder_mono), 0);
  EXPECT_EQ(Answer(recorder_limiter), 1);

  ClearPosted();
  Send(recorder_start, 1);  // already recording: nothing new to report
  EXPECT_TRUE(notifier.posted.empty());
  Send(recorder_start, 0);  // the panel's toggle released
  EXPECT_EQ(writer->closes, 1);
  EXPECT_EQ(recorder->flags & recorder_flag_recording, 0);
  // Start and stop post the same seven ids in the same order; a request that changes nothing posts
  // none.
  EXPECT_EQ(PostedIds(), (std::vector<int>{1, 6, 7, 4, 5, 3, 9}));
  ClearPosted();
  Send(recorder_stop, 1);
  EXPECT_TRUE(notifier.posted.empty());
}

TEST_F(RecorderTest, StartWithoutAWriterDoesNothing) {
  recorder_set_writer(recorder, nullptr);
  Send(recorder_start, 1);
  EXPECT_EQ(recorder->flags & recorder_flag_recording, 0);
  EXPECT_TRUE(notifier.posted.empty());
  // Width and channels depend on the writer, so without one both answer 0.
  EXPECT_EQ(Answer(recorder_16_bit), 0);
  EXPECT_EQ(Answer(recorder_stereo), 0);
}

// Soft limiting follows the output's curve; hard clipping stops at full scale; either way the
// clip indicator lights once.
TEST_F(RecorderTest, LimitsWhatItRecordsAndLightsTheClipIndicatorOnce) {
  Send(recorder_start, 1);
  ClearPosted();
  // On the left 2.0 becomes 0.97946 and 1.0 becomes 0.87344, while 0.5 and 0.7 stay as they are.
  // Two samples exceed full scale, but the indicator is posted once.
  Render({0.5f, 2.0f, -2.0f, 1.0f}, {0.7f, 0.0f, 1e-3f, std::nanf("")});
  EXPECT_FLOAT_EQ(writer->left[0], 0.5f);
  EXPECT_NEAR(writer->left[1], 0.97946f, 1e-5f);
  EXPECT_NEAR(writer->left[2], -0.97946f, 1e-5f);
  EXPECT_NEAR(writer->left[3], 0.87344f, 1e-5f);
  EXPECT_FLOAT_EQ(writer->right[0], 0.7f);
  EXPECT_EQ(writer->right[3], 0.0f);  // never a NaN in a file
  ASSERT_EQ(notifier.posted.size(), 1u);
  EXPECT_EQ(notifier.posted[0].parameter_id, recorder_clip);
  EXPECT_EQ(notifier.posted[0].value, 1);

  Send(recorder_limiter, 0);
  EXPECT_EQ(Answer(recorder_limiter), 0);
  // Without the limiter, values are cut at 1 and -1. The first block filled indexes 0 to 3, so
  // this one begins at 4.
  Render({2.0f, -3.0f}, {0.25f, 1.5f});
  EXPECT_EQ(writer->left[4], 1.0f);
  EXPECT_EQ(writer->left[5], -1.0f);
  EXPECT_EQ(writer->right[5], 1.0f);
  EXPECT_EQ(notifier.posted.size(), 1u);  // still lit: not posted again
  EXPECT_EQ(Answer(recorder_clip), 1);

  Send(recorder_start, 0);
  Send(recorder_start, 1);  // a new start clears it
  EXPECT_EQ(Answer(recorder_clip), 0);
}

TEST_F(RecorderTest, RecordsNothingWhileStopped) {
  // While recording, the 2.0 would light the clip indicator; here it must post nothing.
  Render({2.0f, 0.5f}, {0.5f, 0.5f});
  EXPECT_TRUE(writer->left.empty());
  EXPECT_TRUE(notifier.posted.empty());
}

TEST_F(RecorderTest, TriggerModeAndFlagsSurviveStateTextButRecordingDoesNot) {
  Send(recorder_trigger, 1);
  EXPECT_EQ(Answer(recorder_trigger), 1);
  // A mode of 5 is brought down to 2.
  Send(recorder_trigger, 5);
  EXPECT_EQ(Answer(recorder_trigger), 2);
  EXPECT_EQ(recorder->flags, 0x20 | 0x10);
  Send(recorder_start, 1);

  std::ostringstream written;
  recorder->slots.write_state(recorder, written, "  ");
  // The flags 0x20 | 0x10 make 48 and the running recording adds 1, so the text says 49. Each line
  // is indented by one space more than the indent passed in.
  EXPECT_EQ(written.str(), "   filename empty\n   format   0\n   flags    49\n");

  std::istringstream text(" filename x\n format 7\n flags 33\n}\n");
  ClearPosted();
  recorder->slots.read_state(recorder, text);
  // 33 loses its recording bit, 1, and becomes 32, so loading a state does not start a take. The
  // format 7 and the file name x are not taken over either.
  EXPECT_EQ(recorder->flags, 32);
  EXPECT_EQ(recorder->format, 0);
  ASSERT_FALSE(notifier.posted.empty());
  const t_message& name = notifier.posted.back();
  EXPECT_EQ(name.parameter_id, recorder_file_name);
  EXPECT_STREQ(message_get_text(name), "empty");
}

TEST_F(RecorderTest, WritesTheFileNamePercentEncoded) {
  ASSERT_TRUE(recorder_set_file_name(recorder, "C:\\Takes\\my take 100%.wav"));
  EXPECT_EQ(writer->target, "C:\\Takes\\my take 100%.wav");
  std::ostringstream written;
  // The writer got the plain path; only the state text is encoded. A blank would split the name in
  // a text of blank-separated words, so it becomes %20. The percent sign becomes %25, or a name
  // holding "%20" could not be told from an encoded blank. Colon and backslash stay.
  recorder->slots.write_state(recorder, written, "");
  EXPECT_EQ(written.str().substr(0, written.str().find('\n')),
            " filename C:\\Takes\\my%20take%20100%25.wav");
}

// A take that stops by itself (full disk) stops the recorder, which tells the user why.
TEST_F(RecorderTest, StopsWhenTheTakeStopsByItself) {
  Send(recorder_start, 1);
  writer->stopped = true;
  ClearPosted();
  // The recorder looks at TakeStopped before it writes, so not even the sample of this block
  // reaches the writer.
  Render({0.1f}, {0.1f});
  EXPECT_EQ(recorder->flags & recorder_flag_recording, 0);
  EXPECT_EQ(writer->closes, 1);
  EXPECT_TRUE(writer->left.empty());
  ASSERT_FALSE(notifier.posted.empty());
  const t_message& call = notifier.posted.back();
  EXPECT_EQ(call.kind, message_deferred_call);
  // The message carries the function's address, to be run later on the GUI side, so that
  // processing does not wait for a message box.
  EXPECT_EQ(call.value, reinterpret_cast<intptr_t>(&recorder_report_stopped_take));
}

// Answers the save dialog with a path and counts the boxes.
class SaveDialog : public ScriptedInteraction {
 public:
  bool ShowSaveFileDialog(KivSaveFileRequest& request) override {
    // Copied before the answer is filled in, so asked shows what the recorder proposed.
    asked = request;
    ++shown;
    // An empty answer plays the user cancelling.
    if (answer.empty()) return false;
    request.file = answer;
    return true;
  }
  std::string answer;
  int shown = 0;
  KivSaveFileRequest asked;
};

// Start with no file chosen: the button springs back, the GUI side asks for a file and starts
// the recording through the synth queue; "Load" asks without starting.
TEST_F(RecorderTest, AsksForAFileWhenThereIsNone) {
  KivSimpleSynthQueue queue;
  recorder_set_synth_queue(recorder, &queue);
  writer->has_target = false;
  writer->opens_succeed = false;
  Send(recorder_start, 1);
  EXPECT_EQ(recorder->flags & recorder_flag_recording, 0);
  // The start fails for lack of a file, and two messages follow: the button back to 0 and the call
  // that will ask for one.
  ASSERT_EQ(notifier.posted.size(), 2u);
  EXPECT_EQ(notifier.posted[0].parameter_id, recorder_start);
  EXPECT_EQ(notifier.posted[0].value, 0);
  // Copied, as ClearPosted empties the list it lies in.
  const t_message call = notifier.posted[1];
  ASSERT_EQ(call.kind, message_deferred_call);
  ClearPosted();

  // Nothing hands the dialog to the recorder; it only has to exist before the deferred call runs.
  SaveDialog dialog;
  const std::string chosen = std::string("Takes") + kKivPathSeparator + "one.wav";
  dialog.answer = chosen;
  message_run_deferred_call(call, nullptr);
  EXPECT_EQ(dialog.shown, 1);
  EXPECT_EQ(dialog.asked.default_extension, "wav");
  EXPECT_EQ(dialog.asked.initial_name, "Lyrant Recording.wav");
  EXPECT_EQ(writer->target, chosen);
  ASSERT_EQ(notifier.posted.size(), 1u);
  EXPECT_EQ(notifier.posted[0].parameter_id, recorder_file_name);
  EXPECT_EQ(message_get_text(notifier.posted[0]), chosen);
  t_message start{};
  // The deferred call does not start the recorder itself: it leaves a start message in the synth
  // queue, addressed by module id, for the synth side to take up.
  ASSERT_TRUE(queue.Pop(&start));
  EXPECT_EQ(start.parameter_id, recorder_start);
  EXPECT_EQ(start.module_id, recorder->id);
  EXPECT_EQ(start.value, 1);

  ClearPosted();
  Send(recorder_load, 1);
  ASSERT_EQ(notifier.posted.size(), 1u);
  dialog.answer.clear();  // cancelled: nothing changes
  message_run_deferred_call(notifier.posted[0], nullptr);
  // The dialog is offered the current path, split into folder and name. The queue stays empty, as
  // the only start was popped above.
  EXPECT_EQ(dialog.asked.initial_name, "one.wav");
  EXPECT_EQ(dialog.asked.initial_folder, "Takes");
  EXPECT_EQ(writer->target, chosen);
  EXPECT_FALSE(queue.Pop(&start));
}

// The real writer: what the recorder hears lands in a WAV file, limited.
TEST_F(RecorderTest, RecordsIntoAWavFile) {
  TempFolder folder;
  recorder->notifier = nullptr;  // the worker reports the take's file from its own thread
  recorder_set_writer(recorder, new WavFileWriter(16, 2, 44100));
  const std::string path = folder.File("take.wav");
  ASSERT_TRUE(recorder_set_file_name(recorder, path));
  Send(recorder_start, 1);
  Render({0.5f, 2.0f, -0.25f}, {-0.5f, 0.0f, 0.25f});
  Send(recorder_stop, 1);
  auto* wav_writer = static_cast<WavFileWriter*>(recorder_get_writer(recorder));
  // The take is written on a worker thread, so the file has to be flushed before it is read back.
  ASSERT_TRUE(wav_writer->Flush());
  WavFile wav;
  std::string why;
  ASSERT_TRUE(read_wav_file(path, &wav, &why)) << why;
  ASSERT_EQ(wav.Frames(), 3u);
  // A 16-bit step is about 3e-5, hence a wider tolerance than for the samples kept in memory.
  EXPECT_NEAR(wav.samples[0][1], 0.97946f, 1e-4f);
  EXPECT_NEAR(wav.samples[1][0], -0.5f, 1e-4f);
}

}  // namespace
