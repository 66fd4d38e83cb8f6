#pragma once
// The registry section of the audio port manager, which the hosts' process registry object
// mixes in beside KivRegistry: the name of the audio output port chosen last.

#include <string>

#include "kiv/services/kiv_registry.h"

class AudioPortMgrRegistry : public virtual KivRegistry {
 public:
  // The current user's "Audio_Default"; false without a process registry, when it has no
  // AudioPortMgrRegistry section, or when the value is missing.
  static bool GetAudioDefault(std::string& port_name);
  // Caches "Audio_Default" for the next save.
  static bool SetAudioDefault(const std::string& port_name);
};
