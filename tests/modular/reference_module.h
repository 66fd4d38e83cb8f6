#pragma once
// The reference module of modular.h's opening comment, as code (its functions are in
// reference_module.cpp, copied from the comment), and a small graph of two of them that the
// engine's reproducibility tests render.

#include "modular/indirection_tables.h"
#include "modular/midi_context.h"
#include "modular/modular.h"
#include "modular/parameter_t.h"
#include "modular/synth.h"

struct t_wobble : t_module_with_rate {  // the header (here with the rate field), then own
  LinearFloatParameter level;           // fields. No virtual functions: refused at compile
  MidiContext* midi;                    // time. C++ members die with the record; the
  int channel;                          // destroy slot is only for what the type allocated
  float offset;                         // by hand.
};

t_module* wobble_create(const char* header);

// --- A graph to render ---------------------------------------------------------------------

// Root "pm" with two wobbles: "Left" on MIDI channel 1 (id 2) and "Right" on channel 2 (id 3),
// Right fed by Left.
class WobbleSynth : public Synth {
 public:
  static constexpr int kLeftId = 2;
  static constexpr int kRightId = 3;

  t_wobble* left = nullptr;
  t_wobble* right = nullptr;

 protected:
  bool BuildGraph() override {
    t_module* root = CreateRootModule();
    if (!root) return false;
    left = static_cast<t_wobble*>(wobble_create("44100 1024 1 Left"));
    if (!AddGraphModule(left, kLeftId, true)) return false;
    right = static_cast<t_wobble*>(wobble_create("44100 1024 2 Right"));
    if (!AddGraphModule(right, kRightId, true)) return false;
    return module_connect(left, 1, right, 1) == 1 &&
           module_build_io_tables(GetWireShop(), root) && BuildModuleList();
  }
};
