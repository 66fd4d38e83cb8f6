/*
 * Reads and writes the MIDI settings as strings in the current user's hive. Each static call first
 * asks Section for the process's settings object and fails when that object lacks this section.
 */
#include "hosts/standalone/ports/standalone_midi_port_registry.h"

namespace {

constexpr char kMidiSystem[] = "Midi_System";
constexpr char kMidiConfigPrefix[] = "Midi_Config_";

StandaloneMidiPortRegistry* Section() {
  // KivRegistry is a virtual base, from which only dynamic_cast can reach the derived class. It
  // gives null for a null registry or one of another class.
  return dynamic_cast<StandaloneMidiPortRegistry*>(kiv_registry());
}

}  // namespace

bool StandaloneMidiPortRegistry::GetMidiSystem(std::string& name) {
  StandaloneMidiPortRegistry* section = Section();
  return section && section->GetString(kKivHiveCurrentUser, kMidiSystem, name);
}

bool StandaloneMidiPortRegistry::SetMidiSystem(const std::string& name) {
  StandaloneMidiPortRegistry* section = Section();
  return section && section->SetString(kKivHiveCurrentUser, kMidiSystem, name);
}

bool StandaloneMidiPortRegistry::GetMidiConfig(const std::string& system_name,
                                               std::string& port_list) {
  StandaloneMidiPortRegistry* section = Section();
  // A system named "ABC" has its list under "Midi_Config_ABC".
  return section &&
         section->GetString(kKivHiveCurrentUser, kMidiConfigPrefix + system_name, port_list);
}

bool StandaloneMidiPortRegistry::SetMidiConfig(const std::string& system_name,
                                               const std::string& port_list) {
  StandaloneMidiPortRegistry* section = Section();
  return section &&
         section->SetString(kKivHiveCurrentUser, kMidiConfigPrefix + system_name, port_list);
}
