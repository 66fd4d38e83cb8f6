/*
 * Takes the output's starting settings from the registry and translates between bit depths and
 * format ids, with 16 bits as the answer for other depths.
 */
#include "hosts/standalone/ports/dsound/dsound_audio_port_properties.h"

#include "hosts/standalone/ports/dsound/dsound_audio_port_registry.h"

CDSoundAudioPortProperties::CDSoundAudioPortProperties()
    : format_(FormatOfBits(DSoundAudioPortRegistry::GetBits())),
      buffer_size_(DSoundAudioPortRegistry::GetBufferSize()),
      sample_rate_(DSoundAudioPortRegistry::GetSampleRate()) {
  // The registry's own lower limit is 10 frames, so a saved 20 gets past its clamp and becomes
  // 1024 here.
  if (buffer_size_ < kSmallestSavedBufferSize) {
    buffer_size_ = DSoundAudioPortRegistry::kDefaultBufferSize;
  }
}

int CDSoundAudioPortProperties::FormatOfBits(int bits) {
  if (bits == 32) return kAudioFormatInt32;
  if (bits == 24) return kAudioFormatInt24;
  return kAudioFormatInt16;
}

int CDSoundAudioPortProperties::BitsOfFormat(int format) {
  const int bits = GetBitsPerSample(format);
  return bits == 24 || bits == 32 ? bits : 16;
}
