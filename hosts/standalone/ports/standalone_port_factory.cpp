/*
 * Presents the registered port systems to the port manager as numbered ports. EnumerateAudioPorts
 * must run first, since the audio getters and CreateAudioOutputPort look their index up in the
 * records it builds. MIDI calls for devices and ports go to the system chosen by SelectMidiSystem
 * and fail or give nothing before that; the calls for saved lists take an index into the enabled
 * systems instead.
 */
#include "hosts/standalone/ports/standalone_port_factory.h"

#include <memory>
#include <new>

#include "hosts/standalone/ports/midi_sync_input_port.h"
#include "hosts/standalone/ports/port_system.h"
#include "hosts/standalone/ports/standalone_midi_port_registry.h"
#include "vek/audio_port_manager/audio_port.h"

// standalone_port_systems.cpp: the program's port systems.
void standalone_port_systems_keep();

// The called function is empty: referring to it is what brings in the static systems, without
// which the lists would lack them.
CStandalonePortFactory::CStandalonePortFactory() { standalone_port_systems_keep(); }

// The pointer goes into outputs_ and is valid only until the next enumeration; an index outside
// the list gives null, which each caller turns into its own empty answer.
const CStandalonePortFactory::AudioPortRecord* CStandalonePortFactory::Output(int index) const {
  if (index < 0 || index >= static_cast<int>(outputs_.size())) return nullptr;
  return &outputs_[static_cast<size_t>(index)];
}

// The index counts enabled systems only, so it can name another system after one is enabled or
// disabled.
MidiPortSystem* CStandalonePortFactory::EnabledMidiSystem(int index) {
  const std::vector<MidiPortSystem*>& enabled = MidiPortSystem::Enabled();
  if (index < 0 || index >= static_cast<int>(enabled.size())) return nullptr;
  return enabled[static_cast<size_t>(index)];
}

bool CStandalonePortFactory::EnumerateAudioPorts() {
  // Starting empty lets a repeated scan replace the old records instead of doubling them.
  outputs_.clear();
  for (AudioPortSystem* system : AudioPortSystem::All()) {
    if (!system->IsEnabled()) continue;
    // The system scans the machine through a port made for the purpose.
    std::unique_ptr<CAudioPort> probe(system->CreatePort());
    // A system that makes no port is left out, and the scan goes on with the next. The probe is
    // deleted at the end of each round.
    if (!probe) continue;
    probe->RefreshDevices();
    const int count = probe->GetDeviceCount();
    for (int device = 0; device < count; ++device) {
      AudioPortRecord record;
      record.name = probe->GetDeviceName(device);
      record.description = probe->GetDriverName(device);
      record.saved_name = probe->GetDeviceShortName(device).substr(0, kSavedNameLength);
      // The size before the push is the record's index. If the first system has two devices, they
      // get 0 and 1, and the next system's first device gets number 2 with device_index 0.
      record.number = static_cast<int>(outputs_.size());
      record.device_index = device;
      record.system = system;
      outputs_.push_back(record);
    }
  }
  return true;
}

CAudioPort* CStandalonePortFactory::CreateAudioOutputPort(int index) {
  // The new port is not told its device; GetAudioOutputPortDeviceId gives the number for the same
  // index.
  const AudioPortRecord* record = Output(index);
  return record ? record->system->CreatePort() : nullptr;
}

CMidiInputPort* CStandalonePortFactory::CreateMidiInputPort() {
  return selected_midi_ ? selected_midi_->CreatePort() : nullptr;
}

CSyncInputPort* CStandalonePortFactory::CreateSyncInputPort() {
  // Null when memory runs out, as no exception is thrown.
  return new (std::nothrow) CMidiSyncInputPort();
}

std::string CStandalonePortFactory::GetAudioOutputPortDescription(int index) {
  const AudioPortRecord* record = Output(index);
  return record ? record->description : std::string();
}

std::string CStandalonePortFactory::GetAudioOutputPortName(int index) {
  const AudioPortRecord* record = Output(index);
  return record ? record->name : std::string();
}

void CStandalonePortFactory::GetAudioOutputPortSavedName(int index, std::string& name) {
  const AudioPortRecord* record = Output(index);
  name = record ? record->saved_name : std::string();
}

int CStandalonePortFactory::GetAudioOutputPortSystemId(int index) {
  const AudioPortRecord* record = Output(index);
  // The system ids start at 1, so 0 means no such port.
  return record ? record->system->GetId() : 0;
}

int CStandalonePortFactory::GetAudioOutputPortDeviceId(int index) {
  const AudioPortRecord* record = Output(index);
  // 0 is a real device index, so a missing port is -1.
  return record ? record->device_index : -1;
}

int CStandalonePortFactory::GetMidiPortCount() {
  return selected_midi_ ? selected_midi_->GetDeviceCount() : 0;
}

bool CStandalonePortFactory::GetMidiPortId(int index, int& id) {
  // 0 can also be a real id, so only the return value tells success from failure.
  id = 0;
  return selected_midi_ && selected_midi_->GetDeviceId(index, id);
}

bool CStandalonePortFactory::GetMidiPortName(int id, std::string& name) {
  name.clear();
  return selected_midi_ && selected_midi_->GetDeviceName(id, name);
}

bool CStandalonePortFactory::GetMidiPortSavedName(int id, std::string& name) {
  name.clear();
  return selected_midi_ && selected_midi_->FormatDeviceId(id, name);
}

bool CStandalonePortFactory::FindMidiPortBySavedName(const std::string& name, int& id) {
  id = 0;
  // The base's parser only reads the number: "3" gives 3 whether or not such a device is present.
  return selected_midi_ && selected_midi_->ParseDeviceId(name, id);
}

int CStandalonePortFactory::GetMidiSystemCount() {
  return static_cast<int>(MidiPortSystem::Enabled().size());
}

void CStandalonePortFactory::GetMidiSystemName(int index, std::string& name) {
  MidiPortSystem* system = EnabledMidiSystem(index);
  // The description is the text given out here; the settings keep GetName instead.
  name = system ? system->GetDescription() : std::string();
}

bool CStandalonePortFactory::SelectMidiSystem(int index) {
  MidiPortSystem* system = EnabledMidiSystem(index);
  // The selection changes only after a successful Open, so a failure leaves the earlier one in
  // place.
  if (!system || !system->Open(GetMidiInputManager())) return false;
  selected_midi_ = system;
  return true;
}

void CStandalonePortFactory::CloseMidiSystem() {
  // Closing comes before the pointer is dropped; a second call finds null and does nothing.
  if (selected_midi_) selected_midi_->Close();
  selected_midi_ = nullptr;
}

bool CStandalonePortFactory::GetSavedMidiSystem(int& index) {
  std::string saved;
  if (!StandaloneMidiPortRegistry::GetMidiSystem(saved)) return false;
  const std::vector<MidiPortSystem*>& enabled = MidiPortSystem::Enabled();
  for (size_t i = 0; i < enabled.size(); ++i) {
    // The choice is saved by name because a system's index depends on which others are enabled.
    // When no enabled system has that name, index keeps its value.
    if (enabled[i]->GetName() == saved) {
      index = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void CStandalonePortFactory::SaveMidiSystem() {
  // With nothing selected, the name saved earlier stays.
  if (selected_midi_) StandaloneMidiPortRegistry::SetMidiSystem(selected_midi_->GetName());
}

bool CStandalonePortFactory::LoadMidiPortList(int system, std::string& list) {
  list.clear();
  // Any enabled system's list can be read, not just the selected one's; list stays empty if the
  // index is outside.
  MidiPortSystem* chosen = EnabledMidiSystem(system);
  return chosen && StandaloneMidiPortRegistry::GetMidiConfig(chosen->GetName(), list);
}

void CStandalonePortFactory::SaveMidiPortList(int system, const std::string& list) {
  // An index outside the enabled list saves nothing.
  if (MidiPortSystem* chosen = EnabledMidiSystem(system)) {
    StandaloneMidiPortRegistry::SetMidiConfig(chosen->GetName(), list);
  }
}
