#pragma once
// Drivers map a control position p (0..127) to a normalised value x (0..1) along a curve. Each
// stores both as floats; the arithmetic runs in double and only the stored results are rounded.
// Position 64 of the linear and power drivers stands exactly for their curve's midpoint.

#include <cmath>

#include "modular/truncate.h"

namespace parameter_detail {
// 1/127 as the single-precision constant the curves are defined with.
constexpr double kOneOver127 = static_cast<double>(0.007874016f);
}  // namespace parameter_detail

// x = p/127
struct LinearDriver {
  float position = 0;
  float normalized = 0;

  void Init(double, double) {}

  void SetFromNormalized(double x) {
    normalized = static_cast<float>(x);
    if (x > 0.49999f && x < 0.50001f) {
      position = 64;
    } else {
      position = static_cast<float>(truncate_to_int(x * 127 + 0.4));
    }
  }

  double SetFromPosition(double p) {
    position = static_cast<float>(p);
    const double x = (p >= 63.9999f && p < 64.0001f) ? 0.5 : p * parameter_detail::kOneOver127;
    normalized = static_cast<float>(x);
    return x;
  }
};

// x = (p/127)^N for N = 2, 3, 4; every p in [64, 65) stands for the midpoint 0.5^N, and a
// normalised value within a narrow window around the midpoint sets position 64.
template <int N>
struct PowerDriver {
  float position = 0;
  float normalized = 0;

  void Init(double, double) {}

  void SetFromNormalized(double x) {
    normalized = static_cast<float>(x);
    if (x > kMidpointLow && x < kMidpointHigh) {
      position = 64;
    } else {
      position = static_cast<float>(truncate_to_int(Root(x) * 127 + 0.4));
    }
  }

  double SetFromPosition(double p) {
    position = static_cast<float>(p);
    const double x = truncate_to_int(p) == 64 ? kMidpoint : std::pow(p / 127, N);
    normalized = static_cast<float>(x);
    return x;
  }

 private:
  static constexpr double kMidpoint = N == 2 ? 0.25 : N == 3 ? 0.125 : 0.0625;
  static constexpr float kMidpointLow = N == 2 ? 0.24999f : N == 3 ? 0.12499f : 0.062499f;
  static constexpr float kMidpointHigh = N == 2 ? 0.25001f : N == 3 ? 0.12501f : 0.062501f;

  static double Root(double x) {
    if (N == 2) return std::sqrt(x);
    if (N == 3) return std::pow(x, 0.3333333333333333);
    return std::pow(x, 0.25);
  }
};

using SquareDriver = PowerDriver<2>;
using CubeDriver = PowerDriver<3>;
using QuadDriver = PowerDriver<4>;

// x = (k^(p/127) - 1)/(k - 1) with k = maximum/minimum: each position step multiplies the real
// value by the same factor. Needs minimum > 0 and maximum > 0. k and ln k are kept in double so
// that position 127 lands on the maximum.
struct ExponentialDriver {
  float position = 0;
  float normalized = 0;
  double k = 1;
  double log_k = 0;

  void Init(double minimum, double maximum) {
    k = maximum / minimum;
    log_k = std::log(k);
  }

  void SetFromNormalized(double x) {
    normalized = static_cast<float>(x);
    position = static_cast<float>(truncate_to_int(std::log(x * (k - 1) + 1) / log_k * 127 + 0.4));
  }

  double SetFromPosition(double p) {
    position = static_cast<float>(p);
    const double x = (std::exp(p / 127 * log_k) - 1) / (k - 1);
    normalized = static_cast<float>(x);
    return x;
  }
};
