// The host program's command line, driving the probe's plug-in file.

#include "tools/vst_host/vst_host_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/captured_stream.h"
#include "tests/support/midi_writer.h"
#include "tests/support/wav_file.h"
#include "tools/vst_host/vst_hosted_effect.h"

namespace {

// One run's outcome, with both streams kept apart so that a test can check where a message went.
struct CommandResult {
  int status;
  std::string out;
  std::string err;
};

// Calls the command as a function in this process, so no shell touches the arguments. The captured
// texts are read once the command has returned.
CommandResult RunHost(const std::vector<std::string>& args) {
  CapturedStream out, err;
  const int status = run_vst_host_command(args, out.get(), err.get());
  return {status, out.Text(), err.Text()};
}

class VstHostCommandTest : public ::testing::Test {
 protected:
  // Writes the phrase the tests share: key 60 at velocity 127 from 0.01 s to 0.05 s, which the
  // probe at Level 1 renders as a left sample of 1. EXPECT is used because ASSERT returns from its
  // function, which a constructor does not allow.
  VstHostCommandTest() : folder_(::testing::TempDir()) {
    MidiFile midi;
    midi.events = {{0.01, {0x90, 60, 127}, 3}, {0.05, {0x80, 60, 0}, 3}};
    midi.duration_seconds = 0.1;
    EXPECT_TRUE(write_midi_file(Path("phrase.mid"), midi));
  }
  std::string Path(const std::string& name) const { return folder_ + "vst_host_" + name; }

  std::string folder_;
};

TEST_F(VstHostCommandTest, RendersAMidiFileThroughThePluginIntoAWavFile) {
  const CommandResult result = RunHost({LYRANT_PROBE_PLUGIN, "--midi", Path("phrase.mid"), "--out",
                                        Path("phrase.wav"), "--rate", "48000", "--report"});
  ASSERT_EQ(result.status, 0) << result.err;
  // rfind from position 0 tests the beginning alone: the output path, then a line starting with
  // the frame count.
  EXPECT_EQ(result.out.rfind(Path("phrase.wav") + "\nframes ", 0), 0u) << result.out;
  WavFile wav;
  std::string why;
  ASSERT_TRUE(read_wav_file(Path("phrase.wav"), &wav, &why)) << why;
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.sample_rate, 48000);
  EXPECT_EQ(wav.bits, 16);
  // The probe sounds from the note-on's frame (480) to the note-off's (2400).
  ASSERT_GT(wav.Frames(), 2400u);
  // Both edges are checked to the frame. Silence must be exactly zero, while a full-scale 16-bit
  // sample need not read back as exactly 1.
  EXPECT_EQ(wav.samples[0][479], 0.0f);
  EXPECT_GT(wav.samples[0][480], 0.99f);
  EXPECT_GT(wav.samples[0][2399], 0.99f);
  EXPECT_EQ(wav.samples[0][2400], 0.0f);
}

TEST_F(VstHostCommandTest, SavedStateComesBackInTheNextRun) {
  const CommandResult first =
      RunHost({LYRANT_PROBE_PLUGIN, "--midi", Path("phrase.mid"), "--out", Path("first.wav"),
               "--program", "3", "--chunk-out", Path("first.chunk"), "--report"});
  ASSERT_EQ(first.status, 0) << first.err;
  // This run gets no --program, so program 2 in its chunk can have come only from the file. The
  // option counts from one and the chunk from zero, hence 3 and 2.
  const CommandResult second =
      RunHost({LYRANT_PROBE_PLUGIN, "--midi", Path("phrase.mid"), "--out", Path("second.wav"),
               "--chunk-in", Path("first.chunk"), "--chunk-out", Path("second.chunk"), "--report"});
  ASSERT_EQ(second.status, 0) << second.err;
  std::vector<uint8_t> first_chunk, second_chunk;
  std::string error;
  ASSERT_TRUE(vst_host_read_file(Path("first.chunk"), &first_chunk, &error)) << error;
  ASSERT_TRUE(vst_host_read_file(Path("second.chunk"), &second_chunk, &error)) << error;
  EXPECT_EQ(std::string(first_chunk.begin(), first_chunk.end()), "probe level=1 hold=0 program=2");
  EXPECT_EQ(second_chunk, first_chunk);
  // The same statistics line: the same samples.
  EXPECT_EQ(first.out.substr(first.out.find('\n')), second.out.substr(second.out.find('\n')));
}

TEST_F(VstHostCommandTest, RefusesWhatItCannotDo) {
  // Status 2 stands for a faulty command line and 1 for a run that failed later. The --rate case
  // also lacks --midi and --out, yet must report the rate, so a bad value is named before missing
  // options.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } kCases[] = {
      {{}, 2, "a plug-in, --midi and --out are needed"},
      {{LYRANT_PROBE_PLUGIN, "--midi"}, 2, "--midi needs a value"},
      {{LYRANT_PROBE_PLUGIN, "--rate", "100"}, 2, "--rate must be a whole number from 8000"},
      {{LYRANT_PROBE_PLUGIN, "--bogus"}, 2, "unknown option --bogus"},
      {{"no-such-plugin.dll", "--midi", Path("phrase.mid"), "--out", Path("x.wav")},
       1,
       "cannot load"},
      {{LYRANT_PROBE_PLUGIN, "--midi", Path("missing.mid"), "--out", Path("x.wav")},
       1,
       "cannot open"},
      {{LYRANT_PROBE_PLUGIN, "--midi", Path("phrase.mid"), "--out", Path("x.wav"), "--program",
        "5"},
       1,
       "the plug-in has 4 programs, not 5"},
      {{LYRANT_PROBE_PLUGIN, "--midi", Path("phrase.mid"), "--out", Path("x.wav"), "--chunk-in",
        Path("missing.chunk")},
       1,
       "cannot open"},
  };
  for (const auto& c : kCases) {
    const CommandResult result = RunHost(c.args);
    EXPECT_EQ(result.status, c.status) << c.says;
    // Only a fragment is looked for, which leaves room for paths and system messages around it.
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
  // Help succeeds without the otherwise required plug-in and files.
  EXPECT_EQ(RunHost({"--help"}).status, 0);
}

}  // namespace
