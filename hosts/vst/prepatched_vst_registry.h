#pragma once
// The settings object of the VST form: the product's identity, the application's preferences
// and the audio port manager's section over the process's one registry. Built once per process,
// by the first effect a host makes, and kept until the plug-in file unloads.

#include "kiv/services/audio_port_mgr_registry.h"
#include "vek/prepatched_registry.h"
#include "vek/vek_registry.h"

class PrepatchedVstRegistry : public PrepatchedRegistry,
                              public VekRegistry,
                              public AudioPortMgrRegistry {
 public:
  PrepatchedVstRegistry() { InitIdentity(); }
};

// The process's object, built on first use (any thread; once).
PrepatchedVstRegistry& prepatched_vst_registry();
