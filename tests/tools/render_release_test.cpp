// The long renders, through the optimised render tool that "./lyrant build" makes beside this
// tree (the sanitized tree renders too slowly for them): ten seconds of chords at 1, 8 and 32
// voices come out finite, and the same seed renders the same file twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/chord_sequence.h"
#include "tests/support/midi_writer.h"
#include "tests/support/temp_folder.h"

namespace {

// A status of -1 stands until the tool has been run and closed, so a tool that could not be
// started never looks like a success.
struct ToolRun {
  int status = -1;
  std::string output;
};

// Only standard output is collected; the error stream stays that of the test. The arguments go
// through the shell, so callers quote their paths.
ToolRun RunTool(const std::string& arguments) {
  ToolRun run;
  const std::string command = std::string("'") + LYRANT_RELEASE_RENDER_TOOL + "' " + arguments;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  // The pipe has been read to its end by now, so the tool is not cut off while writing. The result
  // is a wait status, not a plain exit code, but 0 still means a normal exit with 0.
  run.status = pclose(pipe);
  return run;
}

// A value of the --report line ("frames 441000 peak 0.5 ...").
std::string Field(std::string report, const std::string& name) {
  for (char& c : report) c = c == '\n' ? ' ' : c;
  // The added space lets the first name match as a whole word too. For "frames 441000 peak 0.5"
  // and "peak", the match is at 14 and the value starts at 14 + 4 + 2 = 20.
  report = " " + report;
  const size_t at = report.find(" " + name + " ");
  if (at == std::string::npos) return "?";
  const size_t start = at + name.size() + 2;
  return report.substr(start, report.find_first_of(" \n", start) - start);
}

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(stream),
                           std::istreambuf_iterator<char>());
}

class ReleaseRender : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. Each test gets its own fixture, and so
  // a new folder and MIDI file.
  void SetUp() override {
    ASSERT_TRUE(std::ifstream(LYRANT_RELEASE_RENDER_TOOL).good())
        << LYRANT_RELEASE_RENDER_TOOL << " is missing: ./lyrant build makes it";
    ASSERT_TRUE(write_midi_file(midi, chord_sequence(10.0)));
  }
  // Must stay declared before midi, whose initialiser uses it.
  TempFolder folder;
  const std::string midi = folder.File("chords.mid");
};

TEST_F(ReleaseRender, TenSecondsOfChordsStayFiniteAtEveryPolyphony) {
  for (int voices : {1, 8, 32}) {
    const std::string wav = folder.File("chords-" + std::to_string(voices) + ".wav");
    const ToolRun run = RunTool("'" + midi + "' --voices " + std::to_string(voices) +
                                " --report -o '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')), wav);
    EXPECT_EQ(Field(run.output, "nonfinite"), "0") << voices << " voices: " << run.output;
    EXPECT_EQ(Field(run.output, "subnormal"), "0") << voices << " voices: " << run.output;
    EXPECT_GE(std::stoll(Field(run.output, "frames")), 10LL * 44100) << run.output;
    // Silence would also pass the checks for nonfinite and subnormal samples, so the peak has to
    // show that something sounded.
    EXPECT_GT(std::stod(Field(run.output, "peak")), 0.05) << run.output;
  }
}

TEST_F(ReleaseRender, TheSameSeedRendersTheSameFile) {
  const ToolRun first = RunTool("'" + midi + "' --seed 9 --report -o '" + folder.File("a.wav") + "'");
  const ToolRun second =
      RunTool("'" + midi + "' --seed 9 --report -o '" + folder.File("b.wav") + "'");
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_EQ(Field(first.output, "hash"), Field(second.output, "hash"));
  const std::vector<char> bytes = FileBytes(folder.File("a.wav"));
  // Ten seconds of 16-bit stereo take 4 bytes per frame, 1,764,000 in all, and the WAV header
  // comes on top. This also keeps two unreadable files, which would both come back empty, from
  // passing as equal.
  EXPECT_GT(bytes.size(), 10u * 44100 * 4);
  EXPECT_TRUE(bytes == FileBytes(folder.File("b.wav")));
}

}  // namespace
