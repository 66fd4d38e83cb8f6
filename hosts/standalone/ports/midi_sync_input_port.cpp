#include "hosts/standalone/ports/midi_sync_input_port.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A count that stays within int whatever a device sends.
int AddClamped(int count, intptr_t value) {
  const long long sum = static_cast<long long>(count) + static_cast<long long>(value);
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

}  // namespace

bool CMidiSyncInputPort::OnNotify(int32_t type, intptr_t value) {
  switch (type) {
    case kMidiNotifySongPosition:
      song_position_ =
          static_cast<int>(std::clamp<intptr_t>(value, 0, INT_MAX / kClocksPerMidiBeat)) *
          kClocksPerMidiBeat;
      return true;
    case kMidiNotifyStart:
      song_position_ = -1;
      running_ = true;
      return true;
    case kMidiNotifyStop:
      running_ = false;
      return true;
    case kMidiNotifyContinue:
      running_ = true;
      return true;
    case kMidiNotifyClock:
      clocks_counted_ = AddClamped(clocks_counted_, value);
      song_position_ = AddClamped(song_position_, value);
      return true;
    case kMidiNotifyReset:
      song_position_ = -1;
      running_ = false;
      return true;
    default:
      return false;
  }
}

float CMidiSyncInputPort::EstimateTempo(float sample_rate, int clocks, int samples) {
  if (clocks <= 0 || samples <= 0) return 0.0f;
  const float tempo = sample_rate * static_cast<float>(clocks) * 60.0f /
                      (static_cast<float>(samples) * kClocksPerBeat);
  return std::isfinite(tempo) && tempo > 0.0f ? tempo : 0.0f;
}

void CMidiSyncInputPort::Advance(int frame_count, float sample_rate) {
  const bool running = running_;
  const int song_position = song_position_;
  const int clocks = clocks_counted_;
  const int samples = samples_counted_;

  // About once per beat the clocks received since the last estimate give the tempo. A beat
  // without clocks (a start with no clock yet) keeps the tempo there was: none would stop
  // every module that divides by it.
  const float samples_per_beat = sample_rate / current_.tempo * 60.0f;
  if (samples_per_beat < static_cast<float>(samples)) {
    clocks_counted_ = 0;
    samples_counted_ = 0;
    const float tempo = EstimateTempo(sample_rate, clocks, samples);
    if (tempo > 0.0f) current_.tempo = tempo;
  }

  if (running) {
    if (samples_counted_ == 0) clocks_counted_ = 0;
    current_.running = 1;
    current_.position = song_position < 0 ? 0.0 : static_cast<double>(song_position) / kClocksPerBeat;
    next_ = current_;
    const float beats = static_cast<float>(frame_count) / (sample_rate / next_.tempo * 60.0f);
    if (std::isfinite(beats)) next_.position += beats;
    samples_counted_ = AddClamped(samples_counted_, frame_count);
    return;
  }
  if (current_.running) {
    current_.running = 0;
    next_.running = 0;
    samples_counted_ = 0;
    clocks_counted_ = 0;
  }
  CSyncInputPort::Advance(frame_count, sample_rate);
}
