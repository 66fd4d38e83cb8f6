// The built plug-in's editor in the built host program: opened in the host's window while the
// host renders a MIDI file, pictured, closed, and the sound the same as without it.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/hosts/vst/host_program_run.h"
#include "tests/support/bmp_file.h"
#include "tests/support/child_process.h"
#include "tests/support/desktop.h"
#include "tests/support/midi_writer.h"

namespace {

std::string TempPath(const std::string& name) {
  return HostRunTempPath("lyrant_editor_host_", name);
}

TEST(LyrantEditorHostProgramTest, TheHostRendersWithTheEditorOpenAndPicturesIt) {
  MidiFile midi;
  midi.events = {{0.05, {0x90, 52, 110}, 3}, {0.5, {0x80, 52, 0}, 3}};
  midi.duration_seconds = 0.6;
  ASSERT_TRUE(write_midi_file(TempPath("note.mid"), midi));
  const std::string picture = desktop::OutputPath("vst_host_with_editor.bmp");
  DeleteFileA(picture.c_str());

  const ChildResult with_editor =
      RunHostProgram({"--midi", TempPath("note.mid"), "--out", TempPath("with.wav"), "--tail", "1",
               "--editor", "1", "--screenshot", picture, "--report"});
  ASSERT_TRUE(with_editor.started);
  ASSERT_EQ(with_editor.exit_code, 0u) << with_editor.output;
  const ChildResult without = RunHostProgram({"--midi", TempPath("note.mid"), "--out",
                                              TempPath("without.wav"), "--tail", "1", "--report"});
  ASSERT_EQ(without.exit_code, 0u) << without.output;
  // The editor changes nothing in what the host hears, and reports no automation nobody made.
  ASSERT_FALSE(HostRunReport(with_editor).empty()) << with_editor.output;
  EXPECT_EQ(HostRunReport(with_editor), HostRunReport(without));
  EXPECT_NE(HostRunReport(with_editor).find("automation 0 begin-edit 0 end-edit 0"),
            std::string::npos);

  // The picture is the editor's size and shows more than one colour.
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(ReadBmpFile(picture, &width, &height, &pixels)) << picture;
  EXPECT_EQ(width, 989);
  EXPECT_EQ(height, 581);
  const std::set<uint32_t> colours(pixels.begin(), pixels.end());
  EXPECT_GT(colours.size(), 50u);
}

TEST(LyrantEditorHostProgramTest, TheHostRefusesAScreenshotWithoutTheEditor) {
  const ChildResult run =
      RunHostProgram({"--midi", "x.mid", "--out", "x.wav", "--screenshot", "x.bmp"});
  EXPECT_EQ(run.exit_code, 2u);
  EXPECT_NE(run.output.find("needs --editor"), std::string::npos) << run.output;
}

}  // namespace
