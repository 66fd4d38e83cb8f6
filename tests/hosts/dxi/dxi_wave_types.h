/*
 * Builds a wave format from four basic numbers, deriving its frame size and byte rate, and wraps
 * such a format in a media type.
 */
#pragma once
// Wave formats and the audio media types that carry them, as the tests' pins offer them.

#include <windows.h>
#include <mmreg.h>
#include <uuids.h>

#include "hosts/dxi/base/media_type.h"

inline WAVEFORMATEX wave_format(WORD tag, WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = tag;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  // Two channels of 32 bits make 8 bytes a frame; the byte rate below depends on this being set
  // first.
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

inline CMediaType wave_type(const WAVEFORMATEX& format) {
  CMediaType type;
  type.majortype = MEDIATYPE_Audio;
  // Any tag other than float is labelled PCM.
  type.subtype = format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT
                                                             : MEDIASUBTYPE_PCM;
  type.formattype = FORMAT_WaveFormatEx;
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = format.nBlockAlign;
  type.SetFormat(&format, sizeof format);
  return type;
}
