#pragma once
// The settings object of the standalone program: the MIDI system and port lists, the audio port
// manager's choice of output, the DirectSound output's settings, and the application's preferences, over the process's one
// registry, with the product's identity. One per process, built first (standalone_main.h).

#include "hosts/standalone/ports/dsound/dsound_audio_port_registry.h"
#include "hosts/standalone/ports/standalone_midi_port_registry.h"
#include "kiv/services/audio_port_mgr_registry.h"
#include "vek/prepatched_registry.h"
#include "vek/vek_registry.h"

class VekStandaloneRegistry : public StandaloneMidiPortRegistry,
                              public AudioPortMgrRegistry,
                              public DSoundAudioPortRegistry,
                              public VekRegistry {};

class PrepatchedStandaloneRegistry : public PrepatchedRegistry, public VekStandaloneRegistry {
 public:
  PrepatchedStandaloneRegistry() { InitIdentity(); }

 protected:
  // Tests give the program an identity of their own.
  PrepatchedStandaloneRegistry(const std::string& application_name,
                               const std::string& product_key) {
    InitIdentity(application_name, product_key);
  }
};
