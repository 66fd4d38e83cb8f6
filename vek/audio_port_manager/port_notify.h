#pragma once
// The records through which ports ask the application for changes and the MIDI input manager
// reports program changes and MIDI real-time messages, with the plain-function callbacks that
// carry them. Senders fill the fields their type uses and leave the others 0.

#include <cstdint>

// Requests of an audio port.
enum AudioPortNotifyType : int32_t {
  kAudioNotifyBufferSize = 1,  // value1: the requested buffer size in frames
  kAudioNotifySampleRate = 2,  // value1: the requested sample rate in Hz
  kAudioNotifyFormat = 3,      // value1: the requested sample format id
  kAudioNotifyRestart = 4,     // the device wants to be closed and reopened
};

// What the MIDI input manager takes out of the block's MIDI.
enum MidiPortNotifyType : int32_t {
  kMidiNotifyProgramChange = 2,  // value1: channel 0..15, value2: program 0..127
  kMidiNotifySongPosition = 3,   // value1: song position in MIDI beats
  kMidiNotifyStart = 4,
  kMidiNotifyStop = 5,
  kMidiNotifyContinue = 6,
  kMidiNotifyClock = 7,          // value1: timing clocks counted since the last such record;
                                 // value2: kMidiClocksHeld when their timing was lost
  kMidiNotifyReset = 9,
};

// A clock record's second value: the clocks were held while the engine did not run, so they
// move the song position but their timing tells no tempo.
constexpr int32_t kMidiClocksHeld = 1;

// Sample format ids of audio ports; a mask of supported formats ors them.
enum AudioSampleFormat : int {
  kAudioFormatInt16 = 8,
  kAudioFormatInt24 = 16,
  kAudioFormatInt32 = 32,
  kAudioFormatFloat32 = 8192,
};

// One record layout serves both directions. The first value is pointer-sized: a state
// notification carries a pointer to its data there.
struct PortNotify {
  int32_t type;
  intptr_t value1;
  int32_t value2;
  float real_value;
  int32_t result;  // written by the receiver of a state notification
};

struct AudioPortNotify : PortNotify {};
struct MidiPortNotify : PortNotify {
  // A program change's number from the MIDI input manager (counting from 1; 0 for a change it
  // did not post): given back once the change is in place, it lets the MIDI after it go on.
  uint32_t sequence;
};

inline AudioPortNotify audio_port_notify(int32_t type, intptr_t value) {
  AudioPortNotify notify{};
  notify.type = type;
  notify.value1 = value;
  return notify;
}

inline MidiPortNotify midi_port_notify(int32_t type, intptr_t value1, int32_t value2) {
  MidiPortNotify notify{};
  notify.type = type;
  notify.value1 = value1;
  notify.value2 = value2;
  return notify;
}

// A port's request to the application; the answer is the receiver's (0, or -1 when refused).
using AudioPortNotifyCallback = int (*)(AudioPortNotify* notify, void* user);
// Renders one block of stereo audio on the audio thread: outputs holds the left and the right
// channel of frame_count samples each. The first argument is passed through (VST ports pass 0).
using AudioPortRenderCallback = int (*)(intptr_t first_argument, int frame_count, float** outputs,
                                        void* user);
// Takes a record out of the audio thread; must not block. False when it could not be taken.
using MidiPortNotifyCallback = bool (*)(MidiPortNotify* notify, void* user);
