/*
 * Keeps one module alive inside a driver so that a test can render notes from it. A test usually
 * passes state text to ReadState, then calls Play once for each stretch of constant inputs and
 * receives that stretch's samples. Successive Play calls continue on the same module, so a later
 * call can bend a sounding note or release it with gate 0. The settings texts at the end are input
 * for ReadState, alone or joined with more settings.
 */
#pragma once
// Plays a string_machine module as the instrument graph feeds it: gate, velocity, pitch and
// keyboard pitch held for a stretch, rendered in sub-blocks.

#include <string>
#include <vector>

#include "modules/analog/string/string_machine.h"
#include "tests/modules/analog/effect_test_support.h"
#include "tests/modules/analog/module_driver.h"

class StringPlayer {
 public:
  static constexpr int kBlock = 128;

  // The rate is cut to whole hertz and leads the creation text, as in "44100 1024
  // String_And_Excitators". That text is a temporary, gone once driver_ is built.
  explicit StringPlayer(float rate = 44100.0f)
      : driver_(string_machine_create((std::to_string(static_cast<int>(rate)) +
                                       " 1024 String_And_Excitators")
                                          .c_str()),
                kBlock) {}

  t_string_machine* string() const { return static_cast<t_string_machine*>(driver_.module()); }
  ModuleDriver& driver() { return driver_; }

  // Reads state lines (without the block's closing brace).
  void ReadState(const std::string& lines) { ::ReadState(driver_.module(), lines); }
  std::string WriteState() { return ::WriteState(driver_.module()); }

  // Holds the inputs for `frames` samples; returns the output.
  std::vector<float> Play(int frames, float gate, float velocity, float pitch, float key_pitch) {
    std::vector<float> out;
    out.reserve(static_cast<size_t>(frames));
    // The inputs are set once, ahead of the loop, so a glide needs several short Play calls.
    driver_.Fill(string_machine_gate, gate);
    driver_.Fill(string_machine_velocity, velocity);
    driver_.Fill(string_machine_pitch, pitch);
    driver_.Fill(string_machine_key_pitch, key_pitch);
    // The last block may be shorter: 300 frames run as 128, 128 and 44.
    for (int done = 0; done < frames; done += kBlock) {
      const int count = std::min(kBlock, frames - done);
      driver_.Process(count);
      const float* o = driver_.output(string_machine_output);
      out.insert(out.end(), o, o + count);
    }
    return out;
  }
  std::vector<float> Play(int frames, float gate, float velocity, float pitch) {
    return Play(frames, gate, velocity, pitch, pitch);
  }

 private:
  ModuleDriver driver_;
};

// The string panel's "Default Settings" texts of the four exciters, as state lines.
inline const char* const kBowDefaults =
    "exxcitator_type 0 bow_force 0.0611384 bow_velocity 0.0169179 bow_vc 0.0181904 "
    "fx_kbd 0.155206 fx_kbd_inv 1 fx_vel 2.16948 fx_vel_inv 1 sx_kbd 0.1 sx_kbd_inv 1 "
    "sx_vel 0 sx_vel_inv 1 vx_kbd 0.1 vx_kbd_inv 1 vx_vel 2.44581 vx_vel_inv 1";
inline const char* const kHammer1Defaults =
    "exxcitator_type 1 hammer_mass 0.000904332 hammer_stiffness 243123 hammer_damping 1.60223 "
    "hammer_velocity 1.49014 fx_kbd 0.680853 fx_kbd_inv -1 fx_vel 0.1 fx_vel_inv 1 sx_kbd 0.1 "
    "sx_kbd_inv 1 sx_vel 5.22603 sx_vel_inv 1 vx_kbd 0.1 vx_kbd_inv 1 vx_vel 3.23526 "
    "vx_vel_inv 1";
// Adjacent literals join without a separator, so the space before a closing quote keeps a name
// apart from its value on the next line.
inline const char* const kHammer2Defaults =
    "exxcitator_type 2 hammer_mass 0.00179412 hammer_stiffness 1.07522e+008 hammer_damping "
    "38.254 hammer_velocity 0.375667 fx_kbd 0.680853 fx_kbd_inv -1 fx_vel 0 fx_vel_inv 1 sx_kbd "
    "0.1 sx_kbd_inv 1 sx_vel 0 sx_vel_inv 1 vx_kbd 0.1 vx_kbd_inv 1 vx_vel 2.44581 vx_vel_inv 1";
// No text ends in a space, so settings appended to it must begin with one.
inline const char* const kPlectrumDefaults =
    "exxcitator_type 3 plectrum_velocity 0.207782 plectrum_protrusion 0.00181904 "
    "plectrum_damping 3.89539 plectrum_stiffness 1.0559e+006 fx_kbd 0.389116 fx_kbd_inv -1 "
    "fx_vel 2.54552 fx_vel_inv 1 sx_kbd 0.1 sx_kbd_inv 1 sx_vel 0 sx_vel_inv 1 vx_kbd 0 "
    "vx_kbd_inv 1 vx_vel 3.23526 vx_vel_inv 1";
