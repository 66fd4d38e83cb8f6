/*
 * Supplies defaults that let RestorePorts succeed without opening a port.
 */
#include "vek/audio_port_manager/port_factory.h"

#include <new>

#include "modular/sync_input_port.h"

bool CPortFactory::Initialize() { return EnumerateAudioPorts(); }

// Out of memory gives null instead of an exception, so callers must check.
CSyncInputPort* CPortFactory::CreateSyncInputPort() { return new (std::nothrow) CSyncInputPort(); }

bool CPortFactory::GetMidiPortId(int index, int& id) {
  id = 0;
  return true;
}

bool CPortFactory::GetMidiPortName(int id, std::string& name) {
  name.clear();
  return true;
}

bool CPortFactory::GetMidiPortSavedName(int id, std::string& name) {
  name.clear();
  return true;
}

bool CPortFactory::FindMidiPortBySavedName(const std::string& name, int& id) {
  id = 0;
  return true;
}

void CPortFactory::GetMidiSystemName(int index, std::string& name) {
  name = index == 0 ? "System MIDI" : "";
}

bool CPortFactory::GetSavedMidiSystem(int& index) {
  index = 0;
  return true;
}

// True with an empty list counts as a list read: RestorePorts opens nothing and succeeds, where
// false would make it try every port.
bool CPortFactory::LoadMidiPortList(int system, std::string& list) {
  list.clear();
  return true;
}
