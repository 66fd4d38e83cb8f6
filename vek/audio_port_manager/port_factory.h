#pragma once
// What a host form supplies of audio, MIDI and tempo: the factory makes its ports on request and
// describes the devices behind them. The base answers as a host without devices: no ports, a
// single MIDI system "System MIDI" without ports, and a sync port that knows no host transport.

#include <string>

class CAudioPort;
class CMidiInputPort;
class CMidiInputPortManager;
class CSyncInputPort;

class CPortFactory {
 public:
  CPortFactory() = default;
  virtual ~CPortFactory() = default;
  CPortFactory(const CPortFactory&) = delete;
  CPortFactory& operator=(const CPortFactory&) = delete;

  // Enumerates the audio ports; the answer of EnumerateAudioPorts.
  virtual bool Initialize();

  // New ports, owned by the caller; none when the host has no such port.
  virtual CAudioPort* CreateAudioInputPort(int index) { return nullptr; }
  virtual CAudioPort* CreateAudioOutputPort(int index) { return nullptr; }
  virtual CMidiInputPort* CreateMidiInputPort() { return nullptr; }
  virtual CSyncInputPort* CreateSyncInputPort();
  // The MIDI input manager that the factory's MIDI system feeds (null: none).
  virtual void SetMidiInputManager(CMidiInputPortManager* manager) { midi_manager_ = manager; }

  // Audio ports, inputs first: what dialogs show, the audio system that owns a port, how many
  // there are (-1: not known), the device behind each, and the name the registry keeps.
  virtual std::string GetAudioInputPortDescription(int index) { return std::string(); }
  virtual std::string GetAudioOutputPortDescription(int index) { return std::string(); }
  virtual int GetAudioInputPortSystemId(int index) { return 0; }
  virtual int GetAudioOutputPortSystemId(int index) { return 0; }
  virtual int GetAudioInputPortCount() { return -1; }
  virtual int GetAudioOutputPortCount() { return -1; }
  virtual int GetAudioInputPortDeviceId(int index) { return -1; }
  virtual int GetAudioOutputPortDeviceId(int index) { return -1; }
  virtual std::string GetAudioInputPortName(int index) { return std::string(); }
  virtual std::string GetAudioOutputPortName(int index) { return std::string(); }
  virtual void GetAudioInputPortSavedName(int index, std::string& name) { name.clear(); }
  virtual void GetAudioOutputPortSavedName(int index, std::string& name) { name.clear(); }

  // MIDI ports of the selected MIDI system, by list index and by id.
  virtual int GetMidiPortCount() { return 0; }
  virtual bool GetMidiPortId(int index, int& id);
  virtual bool GetMidiPortName(int id, std::string& name);
  virtual bool GetMidiPortSavedName(int id, std::string& name);
  virtual bool FindMidiPortBySavedName(const std::string& name, int& id);

  // MIDI systems, and the saved choice of system and ports.
  virtual int GetMidiSystemCount() { return 1; }
  virtual void GetMidiSystemName(int index, std::string& name);
  virtual bool SelectMidiSystem(int index) { return index == 0; }
  virtual void CloseMidiSystem() {}
  virtual bool GetSavedMidiSystem(int& index);
  virtual void SaveMidiSystem() {}
  virtual bool LoadMidiPortList(int system, std::string& list);
  virtual void SaveMidiPortList(int system, const std::string& list) {}

  virtual bool EnumerateAudioPorts() { return false; }

  CMidiInputPortManager* GetMidiInputManager() const { return midi_manager_; }

 private:
  CMidiInputPortManager* midi_manager_ = nullptr;
};
