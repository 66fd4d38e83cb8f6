/*
 * Answers the port manager's questions from a list of scripted devices and a few public fields
 * instead of hardware. An audio index outside the list gives an empty name or no port. MIDI ids
 * are the list index plus midi_id_base, and saved names are built from the id, so both lookups
 * agree.
 */
#include "tests/vek/headless_ports.h"

std::string HeadlessPortFactory::GetAudioOutputPortName(int index) {
  if (index < 0 || index >= static_cast<int>(devices_.size())) return std::string();
  return devices_[index].short_name + " Output";
}

void HeadlessPortFactory::GetAudioOutputPortSavedName(int index, std::string& name) {
  name = index >= 0 && index < static_cast<int>(devices_.size()) ? devices_[index].short_name
                                                                  : std::string();
}

CAudioPort* HeadlessPortFactory::CreateAudioOutputPort(int index) {
  if (index < 0 || index >= static_cast<int>(devices_.size())) return nullptr;
  const HeadlessDevice& device = devices_[index];
  if (!device.creatable) return nullptr;
  // A device with buffer size -1 still becomes a port; the unknown size shows when its properties
  // are read.
  return new HeadlessAudioOutputPort(device.short_name, device.buffer_size, sample_rate_,
                                     device.panel);
}

CSyncInputPort* HeadlessPortFactory::CreateSyncInputPort() {
  if (scripted_sync) return new ScriptedSyncInputPort();
  return CPortFactory::CreateSyncInputPort();
}

bool HeadlessPortFactory::GetMidiPortId(int index, int& id) {
  if (index < 0 || index >= midi_port_count) return false;
  id = index + midi_id_base;
  return true;
}

bool HeadlessPortFactory::GetMidiPortSavedName(int id, std::string& name) {
  name = "port" + std::to_string(id);
  return true;
}

bool HeadlessPortFactory::FindMidiPortBySavedName(const std::string& name, int& id) {
  for (int index = 0; index < midi_port_count; ++index) {
    // With a base of 10 and two ports, "port11" matches index 1 and gives id 11. Without a match,
    // id keeps its value.
    if (name == "port" + std::to_string(index + midi_id_base)) {
      id = index + midi_id_base;
      return true;
    }
  }
  return false;
}

bool HeadlessPortFactory::LoadMidiPortList(int system, std::string& list) {
  // The output is overwritten even when nothing was saved, so callers must go by the result.
  list = saved_list;
  return has_saved_list;
}

void HeadlessPortFactory::SaveMidiPortList(int system, const std::string& list) {
  saved_list = list;
  has_saved_list = true;
  ++saved_list_writes;
}
