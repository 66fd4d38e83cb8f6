#pragma once
// The instrument's effect as the tests host it: in the Windows build from the built plug-in file
// LyrantVst.dll, loaded as a host loads it; in the native build from the effect shell linked into
// the test program (so the sanitizers watch it).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/vst_host/vst_hosted_effect.h"

// The plug-in's entry point (the file is loaded once per test program); null when it failed.
// Under Wine every test process shares one user profile (and the plug-in's library in it): each
// holds it shared from here on, and a test that must change it takes it alone
// (LyrantProfileAlone).
VstPluginEntryProc lyrant_plugin_entry(std::string* error);

#ifdef _WIN32
// The user's profile for this process alone while it lives: it waits until no other test process
// holds it (and holds it shared again afterwards).
class LyrantProfileAlone {
 public:
  LyrantProfileAlone();
  ~LyrantProfileAlone();
  LyrantProfileAlone(const LyrantProfileAlone&) = delete;
  LyrantProfileAlone& operator=(const LyrantProfileAlone&) = delete;
};
#endif

// A new effect made through the entry point, not opened yet.
std::unique_ptr<VstHostedEffect> lyrant_plugin_create();
// A new effect opened, at the rate and block size, and resumed; null after a test failure.
std::unique_ptr<VstHostedEffect> lyrant_plugin_start(double sample_rate, int block_size);

// A state as plain text: the instrument with controller 7 of channel 1 linked to its volume, and
// the bank's program elements given (the other programs stay as they are).
std::vector<uint8_t> lyrant_state_with_volume_on_controller_7(const std::string& programs = "");

// Two channels of rendered sound.
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

// Renders blocks of the block size and appends them.
void lyrant_render(VstHostedEffect& effect, int blocks, int block_size, Stereo* out);
// The largest magnitude of either channel from the frame on.
float lyrant_peak(const Stereo& sound, size_t from = 0);
