/*
 * Keeps three integers under the current user's hive and passes each through the same clamp or
 * check on reading and on writing. An out-of-range stored value is therefore corrected on its way
 * out, while the stored one stays as it is.
 */
#include "hosts/standalone/ports/dsound/dsound_audio_port_registry.h"

#include <algorithm>

namespace {

constexpr char kSampleRate[] = "Sampling_Rate";
constexpr char kBufferSize[] = "Buffer_Size";
constexpr char kFormat[] = "Audio_Format";

// Null when the process's registry object lacks this class; Read then returns its fallback and
// Write does nothing. KivRegistry is a virtual base, so a static_cast could not go down from it.
DSoundAudioPortRegistry* Section() {
  return dynamic_cast<DSoundAudioPortRegistry*>(kiv_registry());
}

int Read(const char* name, int fallback) {
  int value = fallback;
  if (DSoundAudioPortRegistry* section = Section()) {
    section->GetInt(kKivHiveCurrentUser, name, value);
  }
  return value;
}

void Write(const char* name, int value) {
  if (DSoundAudioPortRegistry* section = Section()) {
    section->SetInt(kKivHiveCurrentUser, name, value);
  }
}

}  // namespace

int DSoundAudioPortRegistry::ClampSampleRate(int hz) {
  // For example, 8000 becomes 22050 and 192000 becomes 96000.
  return std::clamp(hz, kMinSampleRate, kMaxSampleRate);
}

int DSoundAudioPortRegistry::ClampBufferSize(int frames) {
  return std::clamp(frames, kMinBufferSize, kMaxBufferSize);
}

int DSoundAudioPortRegistry::ValidBits(int bits) {
  return bits == 16 || bits == 24 || bits == 32 ? bits : kDefaultBits;
}

int DSoundAudioPortRegistry::GetSampleRate() {
  return ClampSampleRate(Read(kSampleRate, kDefaultSampleRate));
}

int DSoundAudioPortRegistry::GetBufferSize() {
  return ClampBufferSize(Read(kBufferSize, kDefaultBufferSize));
}

int DSoundAudioPortRegistry::GetBits() { return ValidBits(Read(kFormat, kDefaultBits)); }

void DSoundAudioPortRegistry::SetSampleRate(int hz) { Write(kSampleRate, ClampSampleRate(hz)); }

void DSoundAudioPortRegistry::SetBufferSize(int frames) {
  Write(kBufferSize, ClampBufferSize(frames));
}

void DSoundAudioPortRegistry::SetBits(int bits) { Write(kFormat, ValidBits(bits)); }
