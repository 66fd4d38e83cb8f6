/*
 * Follows an external MIDI clock in two steps. OnNotify only collects transport state and clock
 * counts; Advance then consumes the count and publishes tempo, running flag and position through
 * the base's current_ and next_. The members carry no lock, so both must run on the same thread.
 */
#include "hosts/standalone/ports/midi_sync_input_port.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A count that stays within int whatever a device sends.
int AddClamped(int count, intptr_t value) {
  // Summing in 64 bits lets the clamp see the true sum before it is narrowed to int.
  const long long sum = static_cast<long long>(count) + static_cast<long long>(value);
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

}  // namespace

bool CMidiSyncInputPort::OnNotify(int32_t type, intptr_t value, int32_t detail) {
  switch (type) {
    case kMidiNotifySongPosition:
      // Clamping before the multiplication keeps the product within int. A pointer of 16 becomes
      // 96 clocks, which is beat 4.
      song_position_ =
          static_cast<int>(std::clamp<intptr_t>(value, 0, INT_MAX / kClocksPerMidiBeat)) *
          kClocksPerMidiBeat;
      return true;
    case kMidiNotifyStart:
      // The first clock after a start marks the beginning of the song, so counting from -1 brings
      // it to 0.
      song_position_ = -1;
      running_ = true;
      return true;
    case kMidiNotifyStop:
      running_ = false;
      return true;
    case kMidiNotifyContinue:
      // Unlike a start, this keeps the position, so playing resumes where it stood.
      running_ = true;
      return true;
    case kMidiNotifyClock:
      song_position_ = AddClamped(song_position_, value);
      if (detail == kMidiClocksHeld) {
        tempo_.Interrupt();
      } else {
        clocks_counted_ = AddClamped(clocks_counted_, value);
      }
      return true;
    case kMidiNotifyReset:
      song_position_ = -1;
      running_ = false;
      return true;
    default:
      return false;
  }
}

void CMidiSyncInputPort::Advance(int frame_count, float sample_rate) {
  const bool running = running_;
  const int song_position = song_position_;

  // The clocks of the last block's dispatch arrived during the block before this one.
  float tempo = 0.0f;
  // The first block has no predecessor, so its own length stands in.
  const int arrival_frames = last_frames_ > 0 ? last_frames_ : frame_count;
  if (clocks_counted_ > 0 &&
      tempo_.Arrive(time_, clocks_counted_, arrival_frames, sample_rate, &tempo)) {
    current_.tempo = tempo;
  }
  clocks_counted_ = 0;
  time_ += std::max(frame_count, 0);
  last_frames_ = frame_count;

  if (running) {
    current_.running = 1;
    // Clock 36 is beat 1.5; before the first clock the position is held at 0.
    current_.position = song_position < 0 ? 0.0 : static_cast<double>(song_position) / kClocksPerBeat;
    next_ = current_;
    // At 120 beats per minute and 44100 Hz a beat lasts 22050 samples, so 441 frames add 0.02
    // beats. A zero sample rate gives no finite result and adds nothing.
    const float beats = static_cast<float>(frame_count) / (sample_rate / next_.tempo * 60.0f);
    if (std::isfinite(beats)) next_.position += beats;
    return;
  }
  // Both states must drop the flag before the base moves the position on.
  if (current_.running) {
    current_.running = 0;
    next_.running = 0;
  }
  CSyncInputPort::Advance(frame_count, sample_rate);
}
