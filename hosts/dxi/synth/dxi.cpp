/*
 * Keeps the synth context and reports the input connection's rate, clamped so that the signed
 * result cannot turn negative.
 */
#include "hosts/dxi/synth/dxi.h"

#include <algorithm>
#include <limits>

CDXi::CDXi(CDXiSynthContext* synth_context) : synth_context_(synth_context) {}

int32_t CDXi::GetInputSampleRate() const {
  return static_cast<int32_t>(
      std::min<DWORD>(GetInputFormat().nSamplesPerSec, std::numeric_limits<int32_t>::max()));
}
