#pragma once
// The distortion's seven waveshaper curves (types 0 to 6; type 6 bends like type 0). Each is
// the identity between a lower and an upper knee and bends smoothly into a limit beyond them;
// a value at a knee passes unchanged. A type above 6 leaves values unshaped.

constexpr int kDistortionCurveCount = 7;

// One side of a curve: beyond the knee k it is offset + numerator / Y^power, with
// Y = (x - k) slope -/+ 1 (Y runs from -1 below the lower knee and from +1 above the upper one).
struct distortion_curve_side {
  float knee;
  float slope;
  float offset;
  float numerator;
  int power;  // 1, 2 or 3
};

struct distortion_curve {
  distortion_curve_side lower;
  distortion_curve_side upper;
};

// The curve of a type; null for a type that leaves values unshaped.
const distortion_curve* distortion_curve_of(int type);

inline float distortion_curve_bend(const distortion_curve_side& side, float y) {
  float power = y;
  if (side.power >= 2) power *= y;
  if (side.power >= 3) power *= y;
  return side.offset + side.numerator / power;
}

inline float distortion_curve_apply(const distortion_curve& curve, float x) {
  if (x < curve.lower.knee)
    return distortion_curve_bend(curve.lower, (x - curve.lower.knee) * curve.lower.slope - 1);
  if (x > curve.upper.knee)
    return distortion_curve_bend(curve.upper, (x - curve.upper.knee) * curve.upper.slope + 1);
  return x;
}

// One value through the curve of a type.
inline float distortion_shape(int type, float x) {
  const distortion_curve* curve = distortion_curve_of(type);
  return curve ? distortion_curve_apply(*curve, x) : x;
}
