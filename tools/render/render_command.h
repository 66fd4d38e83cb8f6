#pragma once
// The render command behind "./lyrant run": renders MIDI through the instrument into WAV files
// with the factory presets of the shipped library.
//
//   [--folder DIR]        the built-in phrase once per factory preset (or --preset), into DIR
//                         (default "renders")
//   FILE.mid [options]    the file, into FILE.wav beside it unless -o says otherwise
//
// Options: --preset NAME (default: the library's default preset), --rate HZ (8000..192000,
// default 44100), --voices N (1..32, default 32), --seed N (0..4294967295, default 1),
// -o OUT.wav, --library FILE (default: `default_library`), --report (a line of statistics of
// the host output after each path), --help. Each WAV written is printed to `out` as a path, one a
// line. With the phrase (no MIDI file) two more: --table measures each preset (preset_figures.h)
// and prints a table of them after the paths (preset, peak, loudness, attack, decay, brightness);
// --figures prints every figure of each preset instead, one line each (fields separated by
// tabs: "preset", the name, then pairs of a figure's name and its value, ending with "pitch"
// and the notes' deviations, "60:+0.12" or "60:none"); --check prints each way a preset misses
// its manifest entry (manifest_check.h) as a line "fault", the name and what, and answers 1 when
// there is any. All three read the notes each preset is meant for from the manifest
// (--manifest FILE, default: `default_manifest`).
// An error is one line on `err`; the answer is then 1 (2 for a misused command line), else 0.

#include <cstdio>
#include <string>
#include <vector>

int run_render_command(const std::vector<std::string>& args, const std::string& default_library,
                       std::FILE* out, std::FILE* err, const std::string& default_manifest = "");
