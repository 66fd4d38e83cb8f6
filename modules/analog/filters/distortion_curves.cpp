/*
 * Holds the constant knee-and-bend table of the waveshapers and looks a row up by type number.
 */
#include "modules/analog/filters/distortion_curves.h"

namespace {

// Offset and numerator meet at the knee: row 0 gives -1 + -0.5 / (-1)^3 = -0.5 below and 0.97 -
// 0.62 = 0.35 above.
constexpr distortion_curve kCurves[kDistortionCurveCount] = {
    {{-0.5f, 0.6666667f, -1, -0.5f, 3}, {0.35f, 0.5376344f, 0.97f, -0.62f, 3}},
    {{-0.4f, 0.7407407f, -0.85f, -0.45000002f, 3}, {0.8f, 1.6666667f, 1, -0.19999999f, 3}},
    {{-0.8f, 4.347827f, -1.03f, -0.22999996f, 1}, {0.8f, 1.2500002f, 0.96f, -0.15999997f, 3}},
    {{-0.15f, 0.5882353f, -1, 0.85f, 2}, {0.15f, 0.5882353f, 1, -0.85f, 3}},
    {{-0.9f, 9.999998f, -1, -0.100000024f, 1}, {0.55f, 0.44444445f, 1, -0.45f, 3}},
    {{-0.01f, 1.754386f, -0.2f, -0.19f, 3}, {0.4f, 0.5555556f, 1, -0.6f, 3}},
    {{-0.5f, 0.6666667f, -1, -0.5f, 3}, {0.35f, 0.5376344f, 0.97f, -0.62f, 3}},
};

}  // namespace

const distortion_curve* distortion_curve_of(int type) {
  return type >= 0 && type < kDistortionCurveCount ? &kCurves[type] : nullptr;
}
