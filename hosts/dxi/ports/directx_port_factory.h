#pragma once
// The DirectX form's ports: one audio output that renders into the host's output samples, the
// plain MIDI input the soft synth's events go into, and the sync input that follows the host.

#include "vek/audio_port_manager/port_factory.h"

class CDirectXPortFactory : public CPortFactory {
 public:
  CAudioPort* CreateAudioOutputPort(int index) override;
  CMidiInputPort* CreateMidiInputPort() override;
  CSyncInputPort* CreateSyncInputPort() override;
  int GetAudioOutputPortCount() override { return 1; }
  bool EnumerateAudioPorts() override { return true; }
};
