// The render command behind "./lyrant run": what it writes, where, and how it refuses.
#include "tools/render/render_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kiv/platform/kiv_platform_services.h"
#include "tests/support/captured_stream.h"
#include "tests/support/chord_sequence.h"
#include "tests/support/midi_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav_file.h"
#include "tests/tools/render_test_support.h"

namespace {

// What one run of the command gave back. Both streams are kept as lines, so a test can count them
// as well as read them.
struct CommandResult {
  int status;
  std::vector<std::string> out;  // lines
  std::vector<std::string> err;
};

// A newline ends a line and does not start another, so "a\n" gives one line and empty text gives
// none. A last line without its newline is still kept, and a blank line in between counts as an
// empty string.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Runs the command inside the test process, with captured streams in place of the standard ones
// and this build's factory library as the default. The text is read only after the command has
// returned.
CommandResult RunCommand(const std::vector<std::string>& args) {
  CapturedStream out, err;
  const int status = run_render_command(args, LYRANT_FACTORY_LIBRARY_FILE, out.get(), err.get());
  return {status, Lines(out.Text()), Lines(err.Text())};
}

// A file that cannot be read fails the test here with its path and the reason, but a WavFile is
// still returned, so the caller's checks go on.
WavFile ReadWav(const std::string& path) {
  WavFile wav;
  std::string why;
  EXPECT_TRUE(read_wav_file(path, &wav, &why)) << path << ": " << why;
  return wav;
}

TEST(RenderCommand, RendersAMidiFileBesideItself) {
  TempFolder folder;
  const std::string midi = folder.File("chords.mid");
  ASSERT_TRUE(write_midi_file(midi, chord_sequence(1.0)));
  // Blocks larger than the synth's own, as a host with a large buffer renders them.
  const CommandResult result = RunCommand({midi, "--voices", "4", "--rate", "48000", "--block",
                                           "1536", "--report"});
  // The message looks for an error line before indexing, since a failing run might have printed
  // none.
  ASSERT_EQ(result.status, 0) << (result.err.empty() ? "" : result.err[0]);
  EXPECT_TRUE(result.err.empty());
  ASSERT_EQ(result.out.size(), 2u);
  EXPECT_EQ(result.out[0], folder.File("chords.wav"));
  // The spaces on both sides make each 0 the whole value: a count such as 10 or 05 would not
  // match.
  EXPECT_NE(result.out[1].find(" nonfinite 0 subnormal 0 "), std::string::npos) << result.out[1];
  const WavFile wav = ReadWav(folder.File("chords.wav"));
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.sample_rate, 48000);
  EXPECT_GE(wav.Frames(), 48000u);
}

TEST(RenderCommand, RendersThePhraseWithAPresetIntoAFolder) {
  TempFolder folder;
  const std::string renders = folder.File("renders");
  // No MIDI file is named, so the built-in phrase is rendered. The test does not create the folder
  // itself, and the file name comes from the preset: "Hammer 2" becomes hammer-2.wav.
  const CommandResult result = RunCommand({"--preset", "Hammer 2", "--folder", renders, "--voices", "8"});
  ASSERT_EQ(result.status, 0) << (result.err.empty() ? "" : result.err[0]);
  ASSERT_EQ(result.out.size(), 1u);
  EXPECT_EQ(result.out[0], folder.File("renders") + kKivPathSeparator + "hammer-2.wav");
  // More than four seconds at 44100 frames per second, so a render that stops early is noticed.
  EXPECT_GT(ReadWav(result.out[0]).Frames(), 44100u * 4);
}

// Each refusal is one line on the error stream and a non-zero answer; nothing is written.
TEST(RenderCommand, RefusesBadInputWithOneClearLine) {
  TempFolder folder;
  const std::string midi = folder.File("ok.mid");
  ASSERT_TRUE(write_midi_file(midi, chord_sequence(1.0)));
  const std::string garbage = folder.File("garbage.mid");
  { std::ofstream(garbage) << "RIFF this is no MIDI file"; }
  // A proper MIDI file under a .wav name: the default output path, the input's name with .wav, is
  // then the input itself, which must not be overwritten.
  const std::string misnamed = folder.File("song.wav");
  ASSERT_TRUE(write_midi_file(misnamed, chord_sequence(1.0)));
  MidiFile endless = chord_sequence(1.0);
  // 4000 s is 66.7 minutes, which the refusal rounds to the 67 expected below.
  endless.duration_seconds = 4000;  // an end of track far out
  const std::string long_file = folder.File("long.mid");
  ASSERT_TRUE(write_midi_file(long_file, endless));
  struct Case {
    std::vector<std::string> args;
    const char* expected;
  };
  // Each text is a part of the error line that must appear. Where an option has two bad values,
  // the first case checks the full message with its range and the next just that the option is
  // named.
  const Case cases[] = {
      {{folder.File("missing.mid")}, "cannot open"},
      {{garbage}, "garbage.mid"},
      {{midi, "--preset", "Harpsichord"}, "unknown preset \"Harpsichord\""},
      {{midi, "--voices", "0"}, "--voices must be a whole number from 1 to 32"},
      {{midi, "--voices", "33"}, "--voices"},
      {{midi, "--rate", "4000"}, "--rate must be a whole number from 8000 to 192000"},
      {{midi, "--rate", "44.1k"}, "--rate"},
      {{midi, "--seed", "-1"}, "--seed"},
      {{midi, "--seed"}, "--seed needs a value"},
      {{midi, "--block", "0"}, "--block must be a whole number from 1 to 8192"},
      {{midi, "--loud"}, "unknown option --loud"},
      {{midi, midi}, "one MIDI file at a time"},
      {{"-o", folder.File("x.wav")}, "-o needs a MIDI file"},
      {{midi, "--library", folder.File("none.qdb")}, "cannot read the library"},
      {{midi, "-o", folder.File("no folder") + kKivPathSeparator + "x.wav"}, "Cannot create"},
      {{misnamed}, "would replace the MIDI file"},
      {{midi, "-o", midi}, "would replace the MIDI file"},
      {{long_file}, "lasts 67 minutes"},
  };
  for (const Case& c : cases) {
    const CommandResult result = RunCommand(c.args);
    EXPECT_NE(result.status, 0) << c.expected;
    // Fatal, because the checks after it index the first error line; a mismatch ends the whole
    // test, not just this case.
    ASSERT_EQ(result.err.size(), 1u) << c.expected;
    EXPECT_NE(result.err[0].find(c.expected), std::string::npos) << result.err[0];
    // rfind with position 0 can match only at the start, so this checks the prefix of the line.
    EXPECT_EQ(result.err[0].rfind("lyrant run: ", 0), 0u) << result.err[0];
    EXPECT_TRUE(result.out.empty()) << c.expected;
  }
  // ok.wav is where the cases that give no output path would have put their render of ok.mid.
  EXPECT_FALSE(std::ifstream(folder.File("ok.wav")).good());
}

}  // namespace
