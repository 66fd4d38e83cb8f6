#pragma once
// The contact of a felt with the string, shared by the plectrum, the hammers and the damper: a
// quadratic spring (force = stiffness * compression^2) behind a damping element, solved for the
// force by Newton's method. Given the free compression x0 (what the compression would be
// without any force) and the coefficient C (< 0: how much the force itself relieves the
// compression within one sample), it finds f with f = k * max(x0 + C f, 0)^2.

#include <cmath>

constexpr int kStringNewtonMaxSteps = 101;
// The Newton iterations stop once a step changes the force by at most this much.
constexpr float kStringNewtonTolerance = 0.01f;

// The worst iteration counts seen, for measuring how close normal playing comes to the cap.
struct StringNewtonStats {
  int contact_worst = 0;
  int termination_worst = 0;
};

// The contact force from the start force f. Makes at most 101 steps. A force that is not finite
// (only reachable with stiffnesses and compressions far beyond any playable setting) counts as
// no contact, so nothing non-finite ever reaches the string.
inline float string_contact_force(float x0, float c, float k, float f, int* steps) {
  int count = 0;
  for (;;) {
    const float x = x0 + c * f;
    float residual;
    float slope;
    if (x > 0) {
      residual = k * x * x - f;
      slope = 2.0f * c * k * x - 1.0f;
    } else {
      residual = -f;
      slope = -1.0f;
    }
    const float step = residual / slope;
    f -= step;
    ++count;
    if (count >= kStringNewtonMaxSteps || std::fabs(step) <= kStringNewtonTolerance) break;
  }
  *steps = count;
  return std::isfinite(f) ? f : 0.0f;
}
