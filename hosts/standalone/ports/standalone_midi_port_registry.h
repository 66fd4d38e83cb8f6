#pragma once
// The standalone program's MIDI settings in the process's settings object: "Midi_System", the
// name of the MIDI system chosen last, and "Midi_Config_" + a system's name, that system's saved
// port list ("#0 #2 " and the like).

#include <string>

#include "kiv/services/kiv_registry.h"

class StandaloneMidiPortRegistry : public virtual KivRegistry {
 public:
  // False without a process registry with this section, or when the value is missing.
  static bool GetMidiSystem(std::string& name);
  static bool SetMidiSystem(const std::string& name);
  static bool GetMidiConfig(const std::string& system_name, std::string& port_list);
  static bool SetMidiConfig(const std::string& system_name, const std::string& port_list);
};
