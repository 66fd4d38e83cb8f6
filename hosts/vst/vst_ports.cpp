/*
 * Translates the host's block calls into the port classes' terms: buffers into a render call,
 * event lists into MIDI records, and transport time into a tempo and beat position. The sync port
 * keeps two states, one for the block at hand and one predicted for the block after it.
 */
#include "hosts/vst/vst_ports.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "hosts/vst/layer/audio_effect_x.h"
#include "kiv/core/kiv_fpu_guard.h"

bool CVstAudioOutputPort::ApplySampleRate(int hz) {
  properties_.SetSampleRate(hz);
  return AcknowledgeRequest();
}

void CVstAudioOutputPort::Render(float** inputs, int input_count, float** outputs, int frames) {
  // The host's input buffers are good for this block only.
  if (inputs && input_count >= 2) {
    source_.SetChannels(inputs[0], inputs[1]);
  } else {
    source_.SetChannels(nullptr, nullptr);
  }
  // A mono or empty request renders nothing and leaves the output buffers untouched.
  if (!outputs || !outputs[0] || !outputs[1] || frames <= 0) return;
  KivFpuGuard engine_mode;
  CAudioPort::Render(0, frames, outputs);
}

void CVstMidiInputPort::ProcessEvents(const VstEvents* events) {
  if (!events) return;
  VstEvent* const* slots = vst_event_slots(events);
  t_midi_event record;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    // Null slots and events that are not MIDI are skipped; the rest are posted in list order.
    if (vst_midi_record(slots[i], &record)) PostEvent(record);
  }
}

bool vst_midi_record(const VstEvent* event, t_midi_event* out) {
  if (!event || event->type != kVstMidiType) return false;
  // The cast relies on the type check above. A negative frame offset becomes 0, the start of the
  // block.
  const VstMidiEvent* midi = reinterpret_cast<const VstMidiEvent*>(event);
  *out = t_midi_event{std::max(0, midi->deltaFrames), static_cast<uint8_t>(midi->midiData[0]),
                      static_cast<uint8_t>(midi->midiData[1]),
                      static_cast<uint8_t>(midi->midiData[2])};
  return true;
}

void CVstSyncInputPort::Advance(int frame_count, float sample_rate) {
  AudioEffectX* effect = effect_.load(std::memory_order_acquire);
  const VstTimeInfo* time = effect ? effect->getTimeInfo(kTimeRequest) : nullptr;
  // Without an effect or an answer from the host, the base class advances the time itself.
  if (!time) {
    CSyncInputPort::Advance(frame_count, sample_rate);
    return;
  }
  const bool playing = (time->flags & kVstTransportPlaying) != 0;
  // A host that tells no usable tempo keeps the one it told last.
  if (std::isfinite(time->tempo) && time->tempo > 0.0) {
    current_.tempo = static_cast<float>(time->tempo);
  }
  current_.running = playing ? 1 : 0;
  if (playing && std::isfinite(time->ppqPos)) current_.position = time->ppqPos;
  // The next block starts where this one ends: this block's start (the host's position while
  // it plays) plus the block's length in beats.
  next_ = current_;
  // At 48000 Hz and tempo 120 a beat is 48000 / 120 * 60 = 24000 samples, so 480 frames add 0.02
  // beats. A sample rate of 0 gives no finite length, and the position stays.
  const float samples_per_beat = sample_rate / next_.tempo * 60.0f;
  const float beats = static_cast<float>(frame_count) / samples_per_beat;
  if (std::isfinite(beats)) next_.position += beats;
}

bool CVstPortFactory::EnumerateAudioPorts() {
  // Made only to ask for the device count, and deleted on return; without a port the count is 0.
  std::unique_ptr<CAudioPort> probe(CreateAudioOutputPort(0));
  output_port_count_ = probe ? probe->GetDeviceCount() : 0;
  return true;
}
