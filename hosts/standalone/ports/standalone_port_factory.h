#pragma once
// The port factory of the standalone program over its port systems: the devices of every
// enabled audio system in one numbered list of output ports (ASIO first, then DirectSound, the
// silent output last, so that it is the last resort), and the MIDI systems one at a time (the
// selected one) with the saved choice of system and ports. The program has no audio input.

#include <string>
#include <vector>

#include "vek/audio_port_manager/port_factory.h"

class AudioPortSystem;
class MidiPortSystem;

class CStandalonePortFactory : public CPortFactory {
 public:
  // One output port: a device of an audio system.
  struct AudioPortRecord {
    std::string name;         // the device's name
    std::string description;  // its driver's name
    std::string saved_name;   // its short name, the text "Audio_Default" keeps (<= 255)
    int number = 0;           // its place in the whole list
    int device_index = 0;     // its place in its system
    int reserved = 0;
    AudioPortSystem* system = nullptr;
  };
  static constexpr size_t kSavedNameLength = 255;

  CStandalonePortFactory();

  CAudioPort* CreateAudioOutputPort(int index) override;
  CMidiInputPort* CreateMidiInputPort() override;
  CSyncInputPort* CreateSyncInputPort() override;

  std::string GetAudioOutputPortDescription(int index) override;
  std::string GetAudioOutputPortName(int index) override;
  void GetAudioOutputPortSavedName(int index, std::string& name) override;
  int GetAudioOutputPortSystemId(int index) override;
  int GetAudioInputPortCount() override { return 0; }
  int GetAudioOutputPortCount() override { return static_cast<int>(outputs_.size()); }
  int GetAudioOutputPortDeviceId(int index) override;

  int GetMidiPortCount() override;
  bool GetMidiPortId(int index, int& id) override;
  bool GetMidiPortName(int id, std::string& name) override;
  bool GetMidiPortSavedName(int id, std::string& name) override;
  bool FindMidiPortBySavedName(const std::string& name, int& id) override;

  int GetMidiSystemCount() override;
  void GetMidiSystemName(int index, std::string& name) override;
  bool SelectMidiSystem(int index) override;
  void CloseMidiSystem() override;
  bool GetSavedMidiSystem(int& index) override;
  void SaveMidiSystem() override;
  bool LoadMidiPortList(int system, std::string& list) override;
  void SaveMidiPortList(int system, const std::string& list) override;

  // Lists the devices of every enabled audio system; true.
  bool EnumerateAudioPorts() override;

  const std::vector<AudioPortRecord>& GetOutputRecords() const { return outputs_; }
  MidiPortSystem* GetSelectedMidiSystem() const { return selected_midi_; }

 private:
  const AudioPortRecord* Output(int index) const;
  // The enabled MIDI system at the index; none outside the list.
  static MidiPortSystem* EnabledMidiSystem(int index);

  std::vector<AudioPortRecord> outputs_;
  MidiPortSystem* selected_midi_ = nullptr;
};
