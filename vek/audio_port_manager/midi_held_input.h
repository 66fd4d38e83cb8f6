#pragma once
// The MIDI that arrives while the engine does not take it (processing suspended, a dialog open),
// held as the state it leaves rather than as a stream: per channel the last state of each key
// (and whether it was let go meanwhile), the last value of each controller, the bend, the
// pressures and the program, the channel's mode messages; the transport's position, running
// state and clocks. A sweep of the wheel, an aftertouch flood or a running clock costs a few
// records however long it lasts, and nothing that ends a sound is lost.
//
// Released afterwards as records, at the start of a block, in the order that keeps their
// meaning: the transport; then per channel the controllers (a reset of all of them first), the
// bend and the pressure, all-sound-off and all-notes-off, the program, the note offs, the note
// ons of the keys still held, the keys' pressure. A release that does not fit a block goes on in
// the next one.
//
// One thread at a time holds and releases (the MIDI input's reader); nothing allocates.

#include <cstdint>

#include "modular/midi_context.h"

class MidiHeldInput {
 public:
  static constexpr int kChannels = 16;

  // Folds the event into the held state; system messages other than the transport's are dropped.
  void Hold(const t_midi_event& event);
  bool IsEmpty() const { return !pending_ && clocks_ == 0; }
  // Writes at most `capacity` records of the held state into `out` and forgets them; answers how
  // many. What did not fit stays for the next call.
  int Release(t_midi_event* out, int capacity);
  // The timing clocks held since the last position the transport was given; they are forgotten.
  int TakeClocks();

 private:
  static constexpr int kNone = -1;
  // A key's state: the velocity it is held at (0: not held), and whether it was let go.
  static constexpr uint8_t kLetGo = 0x80;

  enum class Position : uint8_t { kNone, kSongPosition, kStart, kReset };
  enum class Running : uint8_t { kUnchanged, kRunning, kStopped };

  struct Channel {
    bool held = false;
    bool reset_controllers = false;
    bool all_sound_off = false;
    bool all_notes_off = false;
    int16_t controllers[128];
    int16_t key_pressure[128];
    uint8_t keys[128] = {};
    int32_t pitch_bend = kNone;
    int16_t pressure = kNone;
    int16_t program = kNone;

    Channel();
    void ForgetControllers();
    void ForgetKeys();
  };

  // Where released records go.
  struct Output {
    t_midi_event* records;
    int capacity;
    int count;
    bool Put(uint8_t status, uint8_t data1, uint8_t data2);
  };

  void HoldChannelMessage(Channel& channel, const t_midi_event& event);
  void HoldController(Channel& channel, int controller, int value);
  void HoldTransport(const t_midi_event& event);
  bool ReleaseTransport(Output& out);
  bool ReleaseChannel(int index, Output& out);
  // The channel's controllers, bend and pressure; then its mode messages, program and keys.
  bool ReleaseControllers(Channel& channel, int index, Output& out);
  bool ReleaseKeys(Channel& channel, int index, Output& out);

  Channel channels_[kChannels];
  bool pending_ = false;
  Position position_ = Position::kNone;
  int song_position_ = 0;  // in MIDI beats, with kSongPosition
  Running running_ = Running::kUnchanged;
  int clocks_ = 0;
};
