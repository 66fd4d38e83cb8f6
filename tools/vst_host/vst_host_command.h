#pragma once
// The host program: renders a MIDI file through a VST 2 plug-in into a WAV file, as a host would
// play it (open, rate and block size, optional saved state and program, resume, the MIDI file's
// messages at their sample frames, the tail until silence).
//
//   host PLUGIN.dll --midi FILE.mid --out OUT.wav [--program N] [--chunk-in F] [--chunk-out F]
//        [--rate HZ] [--block N] [--tail SECONDS] [--report]
//
// --program N plays program N (1 is the plug-in's first); --chunk-in hands the plug-in a state
// saved before (a file --chunk-out wrote, after the render). The WAV file is 16-bit stereo.
// Prints the WAV file's path, and with --report a line of statistics of the output. An error is
// one line on `err`; the answer is then 1 (2 for a misused command line), else 0.

#include <cstdio>
#include <string>
#include <vector>

int run_vst_host_command(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
