#pragma once
// A first-order low shelf, a second-order peak and a first-order high shelf in series, each a
// smoothed biquad gliding on its own: the equalizer's bands and the distortion's pre-emphasis.

#include "modules/analog/filters/smoothed_biquad.h"

struct shelf_peak_shelf {
  smoothed_biquad low;
  smoothed_biquad peak;
  smoothed_biquad high;
  // The previous input, low-shelf outputs, peak outputs and high-shelf output.
  float x1, u1, u2, p1, p2, y1;
};

// The sections at rest (smoothed_biquad_init) and the memories cleared.
inline void shelf_peak_shelf_init(shelf_peak_shelf* chain) {
  smoothed_biquad_init(&chain->low);
  smoothed_biquad_init(&chain->peak);
  smoothed_biquad_init(&chain->high);
  chain->x1 = chain->u1 = chain->u2 = chain->p1 = chain->p2 = chain->y1 = 0;
}

inline void shelf_peak_shelf_clear(shelf_peak_shelf* chain) {
  chain->x1 = chain->u1 = chain->u2 = chain->p1 = chain->p2 = chain->y1 = 0;
}

// One sample through the three sections with their current coefficients (the caller's noise
// added after the low shelf and after the peak), then every section takes its glide step.
inline float shelf_peak_shelf_run(shelf_peak_shelf* c, float x, float low_noise, float peak_noise) {
  const float u = smoothed_biquad_first_order(c->low, x, c->x1, c->u1) + low_noise;
  const float p = smoothed_biquad_second_order(c->peak, u, c->u1, c->u2, c->p1, c->p2) + peak_noise;
  const float y = smoothed_biquad_first_order(c->high, p, c->p1, c->y1);
  c->x1 = x;
  c->u2 = c->u1;
  c->u1 = u;
  c->p2 = c->p1;
  c->p1 = p;
  c->y1 = y;
  smoothed_biquad_step_first_order(&c->low);
  smoothed_biquad_step(&c->peak);
  smoothed_biquad_step_first_order(&c->high);
  return y;
}
