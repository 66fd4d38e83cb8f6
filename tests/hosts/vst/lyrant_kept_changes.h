#pragma once
// A user's change of a program kept wherever the program goes. For each kind of program (one
// with a preset of the library, an empty one that plays the library's default preset, one with a
// preset the library lacks), a source changes the volume, something comes between the change
// and the save, and a fresh instance restored from the saved state holds the changed value and
// plays a note as loud as the changed program played it.
//
// Each test program brings its own host (how it starts an effect and renders, with or without
// an editor's window messages between blocks) and the sources and steps it can make.

#include <functional>
#include <memory>
#include <vector>

#include "tests/hosts/vst/lyrant_plugin.h"

struct KeptChangeHost {
  std::function<std::unique_ptr<VstHostedEffect>()> start;
  // Renders blocks into the sound (blocks of kKeptChangeBlock frames).
  std::function<void(VstHostedEffect&, int blocks, Stereo*)> render;
};

constexpr int kKeptChangeBlock = 256;
constexpr double kKeptChangeRate = 44100.0;

// Changes the volume of the program playing, then lets the synth take it.
struct KeptChangeSource {
  const char* name;
  std::function<void(VstHostedEffect&, const KeptChangeHost&)> make;
};

// What comes between the change and the save, with the program that plays.
struct KeptChangeStep {
  const char* name;
  std::function<void(VstHostedEffect&, const KeptChangeHost&, int program)> run;
};

// The host's own parameter change and a controller moved through a MIDI link (controller 7 of
// channel 1, which every case links to the volume).
std::vector<KeptChangeSource> kept_change_host_sources();
// A program switch and back, a MIDI program change there and back, a rate change, and the same
// state taken and handed back.
std::vector<KeptChangeStep> kept_change_host_steps();

// The host index of the parameter named so; -1 when there is none.
int kept_change_parameter_index(VstHostedEffect& effect, const char* name);
// Changes to the program through MIDI and renders until it plays (a failure when it never does).
void kept_change_midi_program(VstHostedEffect& effect, const KeptChangeHost& host, int program);

// Every program kind with every source and every step; a failure names its case.
void expect_changes_kept(const KeptChangeHost& host, const std::vector<KeptChangeSource>& sources,
                         const std::vector<KeptChangeStep>& steps);
