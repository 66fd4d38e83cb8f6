/*
 * Keeps the lists through which the port systems are found, and supplies the default device naming
 * of MIDI systems. Constructors and destructors maintain the lists, which hold plain pointers and
 * own nothing. A MIDI system can stand in two lists: one of all systems and one of the enabled
 * ones, which SetEnabled reorders.
 */
#include "hosts/standalone/ports/port_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// The process-wide lists, built on first use: static systems of any translation unit find them.
std::vector<AudioPortSystem*>& AudioSystems() {
  // A static audio system's constructor finishes after this list is built, so the list is
  // destroyed later and the system's destructor can still use it.
  static std::vector<AudioPortSystem*> systems;
  return systems;
}

std::vector<MidiPortSystem*>& MidiSystems() {
  static std::vector<MidiPortSystem*> systems;
  return systems;
}

std::vector<MidiPortSystem*>& EnabledMidiSystems() {
  static std::vector<MidiPortSystem*> systems;
  return systems;
}

template <class T>
void Remove(std::vector<T*>& list, T* system) {
  // A pointer that is not in the list changes nothing, so callers need not look first.
  list.erase(std::remove(list.begin(), list.end(), system), list.end());
}

}  // namespace

AudioPortSystem::AudioPortSystem(std::string name, std::string description, int id)
    : PortSystem(std::move(name), std::move(description)), id_(id) {
  AudioSystems().push_back(this);
}

AudioPortSystem::~AudioPortSystem() { Remove(AudioSystems(), this); }

const std::vector<AudioPortSystem*>& AudioPortSystem::All() { return AudioSystems(); }

MidiPortSystem::MidiPortSystem(std::string name, std::string description, bool enabled)
    : PortSystem(std::move(name), std::move(description)) {
  // Sets the flag alone; the lists are filled below.
  PortSystem::SetEnabled(enabled);
  MidiSystems().push_back(this);
  if (enabled) EnabledMidiSystems().push_back(this);
}

MidiPortSystem::~MidiPortSystem() {
  Remove(MidiSystems(), this);
  Remove(EnabledMidiSystems(), this);
}

void MidiPortSystem::SetEnabled(bool enabled) {
  PortSystem::SetEnabled(enabled);
  // Removing first keeps a system enabled twice from being listed twice. It also shifts indices,
  // so an index into the enabled list holds only until the next change.
  Remove(EnabledMidiSystems(), this);
  if (enabled) EnabledMidiSystems().push_back(this);
}

bool MidiPortSystem::GetDeviceId(int index, int& id) {
  // The index is not checked against the device count.
  id = index;
  return true;
}

bool MidiPortSystem::GetDeviceName(int id, std::string& text) {
  text = "Port id " + std::to_string(id);
  return true;
}

bool MidiPortSystem::ParseDeviceId(const std::string& saved, int& id) {
  // One decimal number at the start, as the settings keep it; what follows it is not read.
  const char* start = saved.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  const long value = std::strtol(start, &end, 10);
  // "12 x" gives 12, while an empty text or "abc" fails and leaves id untouched. The int limits
  // matter where long is wider than int.
  if (end == start || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  id = static_cast<int>(value);
  return true;
}

bool MidiPortSystem::FormatDeviceId(int id, std::string& text) {
  text = std::to_string(id);
  return true;
}

const std::vector<MidiPortSystem*>& MidiPortSystem::All() { return MidiSystems(); }

const std::vector<MidiPortSystem*>& MidiPortSystem::Enabled() { return EnabledMidiSystems(); }
