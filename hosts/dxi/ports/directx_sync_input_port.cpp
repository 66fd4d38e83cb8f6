/*
 * Turns the host's song position in samples into beats for each block. Advance leaves the
 * predicted end of the block in next_ and expected_song_position_, and the following call compares
 * the host's position with that prediction to tell steady playback from a jump.
 */
#include "hosts/dxi/ports/directx_sync_input_port.h"

#include <cmath>

void CDirectXSyncInputPort::SetFilter(DxiTransportSource* filter) {
  filter_.store(filter, std::memory_order_release);
  bound_.store(filter != nullptr, std::memory_order_release);
}

void CDirectXSyncInputPort::Advance(int frame_count, float sample_rate) {
  DxiTransportSource* filter = filter_.load(std::memory_order_acquire);
  double song_position = 0.0;
  float tempo = 0.0f;
  bool playing = false;
  if (!filter || !filter->GetTransportState(&song_position, &tempo, &playing)) {
    // A position no playing host normally reports, so the next one counts as a jump.
    expected_song_position_ = -1.0;
    CSyncInputPort::Advance(frame_count, sample_rate);
    return;
  }
  // A host that tells no usable tempo keeps the one it told last.
  if (std::isfinite(tempo) && tempo > 0.0f) current_.tempo = tempo;
  // Must be read before running is overwritten: it asks about the previous block.
  const bool continues = current_.running && song_position == expected_song_position_;
  current_.running = playing ? 1 : 0;
  if (playing) {
    if (continues) {
      current_.position = next_.position;
    } else {
      // At 120 beats per minute and 44100 Hz, sample 44100 gives 2 beats.
      const double beats = song_position * current_.tempo / (60.0 * sample_rate);
      if (std::isfinite(beats)) current_.position = beats;
    }
  }
  expected_song_position_ = song_position + frame_count;
  // The next block starts where this one ends, at this block's tempo.
  next_ = current_;
  const float samples_per_beat = sample_rate / next_.tempo * 60.0f;
  const float beats = static_cast<float>(frame_count) / samples_per_beat;
  if (std::isfinite(beats)) next_.position += beats;
}
