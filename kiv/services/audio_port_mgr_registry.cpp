/*
 * Reads and writes one string value in the current user's hive through the process's registry
 * object; both static methods look that object up on each call and return false when the cast
 * finds no section.
 */
#include "kiv/services/audio_port_mgr_registry.h"

namespace {
AudioPortMgrRegistry* Section() { return dynamic_cast<AudioPortMgrRegistry*>(kiv_registry()); }
constexpr char kAudioDefault[] = "Audio_Default";
}  // namespace

bool AudioPortMgrRegistry::GetAudioDefault(std::string& port_name) {
  AudioPortMgrRegistry* section = Section();
  return section && section->GetString(kKivHiveCurrentUser, kAudioDefault, port_name);
}

bool AudioPortMgrRegistry::SetAudioDefault(const std::string& port_name) {
  AudioPortMgrRegistry* section = Section();
  return section && section->SetString(kKivHiveCurrentUser, kAudioDefault, port_name);
}
