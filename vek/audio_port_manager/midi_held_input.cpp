/*
 * Folds incoming MIDI into a compact state and later writes that state out as records. Hold sorts
 * each event into one of 16 channels or the transport and notes what changed. Release walks the
 * transport and then the held channels, and clears each item only once its record is written, so a
 * call that runs out of room is resumed by the next one without loss or repeats. Timing clocks are
 * only counted, and leave through TakeClocks rather than Release.
 */
#include "vek/audio_port_manager/midi_held_input.h"

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

constexpr int kAllSoundOff = 120;
constexpr int kResetControllers = 121;
constexpr int kAllNotesOff = 123;
// Omni off and on, mono and poly: each ends every note of the channel as well.
constexpr int kFirstModeController = 124;

}  // namespace

MidiHeldInput::Channel::Channel() {
  // kNone is -1, outside the MIDI data range of 0 to 127, so a held value of 0 still gets
  // released.
  std::fill(std::begin(controllers), std::end(controllers), kNone);
  std::fill(std::begin(key_pressure), std::end(key_pressure), kNone);
}

void MidiHeldInput::Channel::ForgetControllers() {
  std::fill(std::begin(controllers), std::end(controllers), kNone);
  std::fill(std::begin(key_pressure), std::end(key_pressure), kNone);
  pitch_bend = kNone;
  pressure = kNone;
}

void MidiHeldInput::Channel::ForgetKeys() {
  // The message that ends every note stands for the note offs of the keys let go.
  std::fill(std::begin(keys), std::end(keys), 0);
  std::fill(std::begin(key_pressure), std::end(key_pressure), kNone);
}

bool MidiHeldInput::Output::Put(uint8_t status, uint8_t data1, uint8_t data2) {
  if (count >= capacity) return false;
  records[count++] = t_midi_event{0, status, data1, data2};
  return true;
}

void MidiHeldInput::Hold(const t_midi_event& event) {
  if (event.status >= 0xF0) {
    HoldTransport(event);
    return;
  }
  if (event.status < 0x80) return;
  Channel& channel = channels_[event.status & 0x0F];
  HoldChannelMessage(channel, event);
  channel.held = true;
  pending_ = true;
}

void MidiHeldInput::HoldChannelMessage(Channel& channel, const t_midi_event& event) {
  const int data1 = event.data1 & 0x7F;
  const int data2 = event.data2 & 0x7F;
  uint8_t& key = channel.keys[data1];
  switch (event.status & 0xF0) {
    case 0x80:
      // The velocity is dropped and just the mark remains, so the note off is released even for a
      // key struck before the hold began.
      key = kLetGo;
      break;
    case 0x90:
      // The let-go bit survives a new strike: a note off followed by velocity 100 gives 0x80 | 100
      // = 0xE4, released as a note off and then a note on at 100. Velocity 0 counts as a note off.
      key = data2 == 0 ? kLetGo : static_cast<uint8_t>((key & kLetGo) | data2);
      break;
    case 0xA0:
      channel.key_pressure[data1] = static_cast<int16_t>(data2);
      break;
    case 0xB0:
      HoldController(channel, data1, data2);
      break;
    case 0xC0:
      channel.program = static_cast<int16_t>(data1);
      break;
    case 0xD0:
      channel.pressure = static_cast<int16_t>(data1);
      break;
    case 0xE0:
      // The centre, data bytes 0 and 64, is kept as 64 * 128 + 0 = 8192; the release splits it
      // into the same two bytes.
      channel.pitch_bend = data2 * 128 + data1;
      break;
    default:
      break;
  }
}

void MidiHeldInput::HoldController(Channel& channel, int controller, int value) {
  switch (controller) {
    case kAllSoundOff:
      channel.all_sound_off = true;
      channel.ForgetKeys();
      return;
    case kResetControllers:
      channel.reset_controllers = true;
      // Values from before the reset are dropped because the reset is released first; values that
      // follow it are kept and come after it.
      channel.ForgetControllers();
      return;
    case kAllNotesOff:
      channel.all_notes_off = true;
      channel.ForgetKeys();
      return;
    default:
      channel.controllers[controller] = static_cast<int16_t>(value);
      // Controllers 124 to 127 are kept as values and also end the notes, so both their own record
      // and an all-notes-off are released.
      if (controller >= kFirstModeController) {
        channel.all_notes_off = true;
        channel.ForgetKeys();
      }
      return;
  }
}

void MidiHeldInput::HoldTransport(const t_midi_event& event) {
  switch (event.status) {
    case 0xF2:
      // A position given anew makes the clocks before it no matter.
      position_ = Position::kSongPosition;
      song_position_ = (event.data1 & 0x7F) | (event.data2 & 0x7F) << 7;
      clocks_ = 0;
      break;
    case 0xFA:
      position_ = Position::kStart;
      running_ = Running::kRunning;
      clocks_ = 0;
      break;
    case 0xFF:
      position_ = Position::kReset;
      running_ = Running::kStopped;
      clocks_ = 0;
      break;
    case 0xFB:
      running_ = Running::kRunning;
      break;
    case 0xFC:
      running_ = Running::kStopped;
      break;
    case 0xF8:
      // Stops at INT_MAX rather than overflow. Clocks leave pending_ alone because Release writes
      // no record for them.
      if (clocks_ < INT_MAX) ++clocks_;
      return;
    default:
      return;
  }
  pending_ = true;
}

int MidiHeldInput::Release(t_midi_event* out, int capacity) {
  Output output{out, capacity, 0};
  if (!pending_) return 0;
  if (!ReleaseTransport(output)) return output.count;
  for (int index = 0; index < kChannels; ++index) {
    if (!ReleaseChannel(index, output)) return output.count;
  }
  pending_ = false;
  return output.count;
}

int MidiHeldInput::TakeClocks() {
  const int clocks = clocks_;
  clocks_ = 0;
  return clocks;
}

bool MidiHeldInput::ReleaseTransport(Output& out) {
  if (position_ != Position::kNone) {
    // Holds the running state that the position record already implies, so that it is not sent
    // twice. A start followed by a stop gives 0xFA, 0xFC; a start followed by a song position
    // gives 0xF2, 0xFB.
    Running said = Running::kUnchanged;
    switch (position_) {
      case Position::kSongPosition:
        if (!out.Put(0xF2, song_position_ & 0x7F, (song_position_ >> 7) & 0x7F)) return false;
        break;
      case Position::kStart:
        if (!out.Put(0xFA, 0, 0)) return false;
        said = Running::kRunning;
        break;
      default:
        if (!out.Put(0xFF, 0, 0)) return false;
        said = Running::kStopped;
        break;
    }
    // Cleared before the running state is tried: if that record no longer fits, the next call
    // sends it without repeating the position.
    position_ = Position::kNone;
    if (running_ == said) running_ = Running::kUnchanged;
  }
  if (running_ != Running::kUnchanged) {
    if (!out.Put(running_ == Running::kRunning ? 0xFB : 0xFC, 0, 0)) return false;
    running_ = Running::kUnchanged;
  }
  return true;
}

bool MidiHeldInput::ReleaseChannel(int index, Output& out) {
  Channel& channel = channels_[index];
  if (!channel.held) return true;
  // The held flag stays set when either part runs out of room; the next pass finds the finished
  // items cleared and writes nothing for them.
  if (!ReleaseControllers(channel, index, out) || !ReleaseKeys(channel, index, out)) return false;
  channel.held = false;
  return true;
}

bool MidiHeldInput::ReleaseControllers(Channel& channel, int index, Output& out) {
  const uint8_t control = static_cast<uint8_t>(0xB0 | index);
  if (channel.reset_controllers) {
    if (!out.Put(control, kResetControllers, 0)) return false;
    channel.reset_controllers = false;
  }
  for (int controller = 0; controller < 128; ++controller) {
    int16_t& value = channel.controllers[controller];
    if (value == kNone) continue;
    if (!out.Put(control, static_cast<uint8_t>(controller), static_cast<uint8_t>(value))) {
      return false;
    }
    value = kNone;
  }
  if (channel.pitch_bend != kNone) {
    if (!out.Put(static_cast<uint8_t>(0xE0 | index), channel.pitch_bend & 0x7F,
                 (channel.pitch_bend >> 7) & 0x7F)) {
      return false;
    }
    channel.pitch_bend = kNone;
  }
  if (channel.pressure != kNone) {
    if (!out.Put(static_cast<uint8_t>(0xD0 | index), static_cast<uint8_t>(channel.pressure), 0)) {
      return false;
    }
    channel.pressure = kNone;
  }
  return true;
}

bool MidiHeldInput::ReleaseKeys(Channel& channel, int index, Output& out) {
  const uint8_t control = static_cast<uint8_t>(0xB0 | index);
  // The mode messages come before the note ons, since after them they would silence the keys still
  // held.
  if (channel.all_sound_off) {
    if (!out.Put(control, kAllSoundOff, 0)) return false;
    channel.all_sound_off = false;
  }
  if (channel.all_notes_off) {
    if (!out.Put(control, kAllNotesOff, 0)) return false;
    channel.all_notes_off = false;
  }
  if (channel.program != kNone) {
    if (!out.Put(static_cast<uint8_t>(0xC0 | index), static_cast<uint8_t>(channel.program), 0)) {
      return false;
    }
    channel.program = kNone;
  }
  for (int note = 0; note < 128; ++note) {
    uint8_t& key = channel.keys[note];
    if (!(key & kLetGo)) continue;
    if (!out.Put(static_cast<uint8_t>(0x80 | index), static_cast<uint8_t>(note), 0)) return false;
    // Clears only the mark: 0xE4 becomes 0x64, and the next loop sends that velocity of 100.
    key = static_cast<uint8_t>(key & ~kLetGo);
  }
  for (int note = 0; note < 128; ++note) {
    uint8_t& key = channel.keys[note];
    if (key == 0) continue;
    if (!out.Put(static_cast<uint8_t>(0x90 | index), static_cast<uint8_t>(note), key)) return false;
    key = 0;
  }
  // Comes last, so that a key's pressure arrives after the note on it belongs to.
  for (int note = 0; note < 128; ++note) {
    int16_t& pressure = channel.key_pressure[note];
    if (pressure == kNone) continue;
    if (!out.Put(static_cast<uint8_t>(0xA0 | index), static_cast<uint8_t>(note),
                 static_cast<uint8_t>(pressure))) {
      return false;
    }
    pressure = kNone;
  }
  return true;
}
