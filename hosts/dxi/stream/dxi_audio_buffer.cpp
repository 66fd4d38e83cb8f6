/*
 * Tracks whether a media sample is silent. A sample that offers DxiSampleFlag carries the mark
 * itself; for any other, GetPointer makes the silence real by clearing the data when it is first
 * asked for.
 */
#include "hosts/dxi/stream/dxi_audio_buffer.h"

#include <cstring>

#include "hosts/dxi/synth/mfx_interfaces.h"

namespace {

// The flag returned holds a reference that the caller must release.
DxiSampleFlag* sample_flag(IMediaSample* sample) {
  DxiSampleFlag* flag = nullptr;
  if (!sample ||
      FAILED(sample->QueryInterface(IID_DxiSampleFlag, reinterpret_cast<void**>(&flag)))) {
    return nullptr;
  }
  return flag;
}

}  // namespace

void DxiAudioBuffer::SetZero(bool silent) {
  zero = silent;
  if (DxiSampleFlag* flag = sample_flag(sample)) {
    flag->SetZeroFlag(silent ? TRUE : FALSE);
    flag->Release();
  }
}

bool DxiAudioBuffer::SampleZeroFlag(IMediaSample* sample) {
  DxiSampleFlag* flag = sample_flag(sample);
  if (!flag) return false;
  BOOL zero = FALSE;
  const bool known = SUCCEEDED(flag->GetZeroFlag(&zero));
  flag->Release();
  // A failed query counts as not silent.
  return known && zero;
}

size_t DxiAudioBuffer::Capacity() const {
  if (!sample) return 0;
  const LONG size = sample->GetSize();
  // A sample of 4096 bytes with offset 1024 leaves 3072; an offset outside the sample leaves 0.
  return size > offset && offset >= 0 ? static_cast<size_t>(size - offset) : 0;
}

BYTE* DxiAudioBuffer::GetPointer() {
  BYTE* data = nullptr;
  if (!sample || FAILED(sample->GetPointer(&data)) || !data) return nullptr;
  if (zero) {
    DxiSampleFlag* flag = sample_flag(sample);
    if (flag) {
      flag->Release();
    } else {
      // The whole sample, whatever format its frames have.
      const LONG size = sample->GetSize();
      if (size > 0) std::memset(data, 0, static_cast<size_t>(size));
    }
    // Reset so that a second call does not wipe what was written after the first.
    zero = false;
  }
  return data + offset;
}
