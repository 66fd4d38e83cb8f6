#include "modules/analog/common/sync_step_values.h"

const float sync_step_values[25] = {
    4.0f,                                   // free running: one quarter note
    96.0f,       64.0f,       42.666668f,   // sixteen quarters: dotted, straight, triplet
    48.0f,       32.0f,       21.333334f,   // eight quarters
    24.0f,       16.0f,       10.666667f,   // whole note
    12.0f,       8.0f,        5.3333335f,   // half note
    6.0f,        4.0f,        2.6666667f,   // quarter note
    3.0f,        2.0f,        1.3333334f,   // eighth
    1.5f,        1.0f,        0.6666667f,   // sixteenth
    0.75f,       0.5f,        0.16666667f,  // thirty-second (the last is one sixth)
};

float sync_step_value(int setting) {
  if (setting < 0) setting = 0;
  if (setting >= sync_step_count()) setting = sync_step_count() - 1;
  return sync_step_values[setting];
}
