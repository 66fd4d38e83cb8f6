#pragma once
// The modulators' sine: a fifth-degree polynomial close to sin(2 pi f) for a phase f in 0..1
// (within 0.016; 0 at 0, 0.5 and 1, 0.99984 at 0.25, -0.99984 at 0.75). Cheap enough to run per
// sample.

inline float sine_polynomial(float f) {
  return f * (6.094263f + f * (6.094263f + f * (-85.31969f + f * (121.88526f - 48.754105f * f))));
}
