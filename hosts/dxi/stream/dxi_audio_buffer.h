#pragma once
// One buffer of a block as the filter hands it to the instrument: a media sample of the host,
// how many frames of it the block uses, and whether it must read as silence until something is
// written to it. A host's sample may carry that flag itself (DxiSampleFlag); the buffer tells it
// when it changes.

#include <cstdint>

#include <windows.h>
#include <strmif.h>

struct DxiAudioBuffer {
  int32_t frames = 0;   // the buffer's capacity, then the block's frame count
  int32_t offset = 0;   // bytes added to the sample's data pointer
  uint32_t pin_id = 0;  // the output pin's id; 0 for the input
  IMediaSample* sample = nullptr;
  bool zero = false;

  // Sets the zero flag, and the sample's own when it has one.
  void SetZero(bool silent);
  // The sample's zero flag (false for a sample without one).
  static bool SampleZeroFlag(IMediaSample* sample);
  // The data to read or write. A buffer flagged silent is silenced first: a sample with a flag
  // of its own is left to its host, any other is cleared whole. The flag is then cleared.
  // Null without a sample or data.
  BYTE* GetPointer();
  // Bytes from GetPointer to the end of the sample.
  size_t Capacity() const;
};
