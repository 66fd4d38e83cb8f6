#pragma once
// The host program: renders a MIDI file through a VST 2 plug-in into a WAV file, as a host would
// play it (open, rate and block size, optional saved state and program, resume, the MIDI file's
// messages at their sample frames, the tail until silence).
//
//   host PLUGIN.dll --midi FILE.mid --out OUT.wav [--program N] [--chunk-in F] [--chunk-out F]
//        [--rate HZ] [--block N] [--tail SECONDS] [--report] [--editor SECONDS [--screenshot F]]
//
// --editor opens the plug-in's editor in a window of the host's own before the render and closes
// it after at least SECONDS (Windows build): the render then plays in real time, as a host plays
// while someone works in the editor, and the window's messages and the editor's idle calls run
// between blocks. --screenshot saves the window with the editor as a BMP file before it closes.
// --program N plays program N (1 is the plug-in's first); --chunk-in hands the plug-in a state
// saved before (a file --chunk-out wrote, after the render). The WAV file is 16-bit stereo.
// Prints the WAV file's path, and with --report a line of statistics of the output and a line of
// what the plug-in asked of the host (automation, begin and end of edits). An error is
// one line on `err`; the answer is then 1 (2 for a misused command line), else 0.

#include <cstdio>
#include <string>
#include <vector>

int run_vst_host_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
