#pragma once
// The LFO's delay and fade-in after each rising gate: silence for the delay, then a linear rise
// from 0 to 1 over the fade time. A delay or fade of 0.2 s or less is none. Changing either
// while it runs keeps the share of it that is left.

#include <cstdint>

#include "modules/analog/common/ramped_value.h"

struct lfo_delay_fade {
  int32_t state;  // 0 open, 1 delaying, 2 fading
  ramped_value fade;
  int32_t delay_length;  // samples; 0 for no delay
  int32_t countdown;
  float fade_time;  // seconds; 0.2 or less for no fade
  uint8_t previous_gate;
};

// Open, the fade at 1, the delay length taken as it stands (the setters apply the 0.2 s rule).
void lfo_delay_fade_reset(lfo_delay_fade* stage, float delay_seconds, float fade_seconds,
                          float sample_rate);
void lfo_delay_fade_set_delay(lfo_delay_fade* stage, float seconds, float sample_rate);
void lfo_delay_fade_set_fade(lfo_delay_fade* stage, float seconds, float sample_rate);
// The factor for one sample, with the gate input of that sample (on above 0.1).
float lfo_delay_fade_next(lfo_delay_fade* stage, float gate, float sample_rate);
