#include "modules/analog/distortion_curves.h"

namespace {

// Beyond a knee k the curve is offset + numerator / Y^power, with Y = (x - k) slope -/+ 1
// (Y runs from -1 below the lower knee and from +1 above the upper one).
struct CurveSide {
  float knee;
  float slope;
  float offset;
  float numerator;
  int power;  // 1, 2 or 3
};

struct Curve {
  CurveSide lower;
  CurveSide upper;
};

constexpr Curve kCurves[kDistortionCurveCount] = {
    {{-0.5f, 0.6666667f, -1, -0.5f, 3}, {0.35f, 0.5376344f, 0.97f, -0.62f, 3}},
    {{-0.4f, 0.7407407f, -0.85f, -0.45000002f, 3}, {0.8f, 1.6666667f, 1, -0.19999999f, 3}},
    {{-0.8f, 4.347827f, -1.03f, -0.22999996f, 1}, {0.8f, 1.2500002f, 0.96f, -0.15999997f, 3}},
    {{-0.15f, 0.5882353f, -1, 0.85f, 2}, {0.15f, 0.5882353f, 1, -0.85f, 3}},
    {{-0.9f, 9.999998f, -1, -0.100000024f, 1}, {0.55f, 0.44444445f, 1, -0.45f, 3}},
    {{-0.01f, 1.754386f, -0.2f, -0.19f, 3}, {0.4f, 0.5555556f, 1, -0.6f, 3}},
    {{-0.5f, 0.6666667f, -1, -0.5f, 3}, {0.35f, 0.5376344f, 0.97f, -0.62f, 3}},
};

float Bend(const CurveSide& side, float y) {
  float power = y;
  if (side.power >= 2) power *= y;
  if (side.power >= 3) power *= y;
  return side.offset + side.numerator / power;
}

}  // namespace

float distortion_shape(int type, float x) {
  if (type < 0 || type >= kDistortionCurveCount) return x;
  const Curve& curve = kCurves[type];
  if (x < curve.lower.knee) return Bend(curve.lower, (x - curve.lower.knee) * curve.lower.slope - 1);
  if (x > curve.upper.knee) return Bend(curve.upper, (x - curve.upper.knee) * curve.upper.slope + 1);
  return x;
}
