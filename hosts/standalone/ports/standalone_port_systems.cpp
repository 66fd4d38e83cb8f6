// The port systems of the standalone program, all in this one file: they register themselves in
// the order they are built, and only one translation unit fixes that order. The audio port list
// follows it (ASIO, DirectSound, then the silent output as the last resort).

#include <new>

#include "hosts/standalone/ports/asio/asio_audio_output_port.h"
#include "hosts/standalone/ports/dummy_audio_output_port.h"
#include "hosts/standalone/ports/port_system.h"

#ifdef _WIN32
#include "hosts/standalone/ports/dsound/dsound_audio_output_port.h"
#include "hosts/standalone/ports/win_midi_input_port.h"
#endif

namespace {

class AsioAudioSystem : public AudioPortSystem {
 public:
  AsioAudioSystem() : AudioPortSystem("ASIO", "ASIO", kAudioSystemAsio) {}
  CAudioPort* CreatePort() override { return new (std::nothrow) CAsioAudioOutputPort(); }
};

class DummyAudioSystem : public AudioPortSystem {
 public:
  DummyAudioSystem() : AudioPortSystem("None", "None", kAudioSystemNone) {}
  CAudioPort* CreatePort() override { return new (std::nothrow) CDummyAudioOutputPort(); }
};

AsioAudioSystem g_asio;
#ifdef _WIN32
class DSoundAudioSystem : public AudioPortSystem {
 public:
  DSoundAudioSystem() : AudioPortSystem("DirectSound", "DirectSound", kAudioSystemDirectSound) {}
  CAudioPort* CreatePort() override { return new (std::nothrow) CDSoundAudioOutputPort(); }
};

DSoundAudioSystem g_direct_sound;
WinMidiSystem g_windows_midi;
#endif
DummyAudioSystem g_silent_output;

}  // namespace

// The factory calls it, so that a program linking the factory links these systems too.
void standalone_port_systems_keep() {}
