#pragma once
// The distortion's seven waveshaper curves (types 0 to 6; type 6 bends like type 0). Each is
// the identity between a lower and an upper knee and bends smoothly into a limit beyond them;
// a value at a knee passes unchanged. A type above 6 leaves values unshaped.

constexpr int kDistortionCurveCount = 7;

float distortion_shape(int type, float x);
