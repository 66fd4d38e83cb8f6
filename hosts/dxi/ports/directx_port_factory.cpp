/*
 * Makes a new port object on every call and hands it over as a plain pointer; the audio output is
 * the same kind whatever the index.
 */
#include "hosts/dxi/ports/directx_port_factory.h"

#include "hosts/dxi/ports/directx_audio_output_port.h"
#include "hosts/dxi/ports/directx_sync_input_port.h"
#include "vek/audio_port_manager/midi_input_port.h"

CAudioPort* CDirectXPortFactory::CreateAudioOutputPort(int index) {
  return new CDirectXAudioOutputPort();
}

CMidiInputPort* CDirectXPortFactory::CreateMidiInputPort() { return new CMidiInputPort(); }

CSyncInputPort* CDirectXPortFactory::CreateSyncInputPort() { return new CDirectXSyncInputPort(); }
