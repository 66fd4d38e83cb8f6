#pragma once
// The settings object of the DXi form: the product's identity, the application's preferences and
// the audio port manager's section over the process's one registry. Built once per process, by
// the first filter a host makes, and kept until the DLL unloads.

#include "kiv/services/audio_port_mgr_registry.h"
#include "vek/prepatched_registry.h"
#include "vek/vek_registry.h"

class PrepatchedDXiRegistry : public PrepatchedRegistry,
                              public VekRegistry,
                              public AudioPortMgrRegistry {
 public:
  PrepatchedDXiRegistry() { InitIdentity(); }
};

// The process's object, built on first use (any thread; once).
PrepatchedDXiRegistry& prepatched_dxi_registry();
