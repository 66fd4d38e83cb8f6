#include "modules/analog/keyboard/tuning.h"

void CTuningEqualTemperament::FillPitchTable(float* pitches) const {
  // The step is the single-precision twelfth, as the tables have always been computed.
  const float step = 1.0f / 12;
  for (int note = 0; note < kTuningNoteCount; ++note) {
    pitches[note] = static_cast<float>(note - 60) * step;
  }
}
