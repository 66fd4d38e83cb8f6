#include "modules/analog/effects/prime_length.h"

#include <algorithm>
#include <cmath>

#include "modular/truncate.h"

namespace {

// 1/44100 as the single-precision constant the lengths are defined with.
constexpr float kOneOver44100 = 2.2675737e-05f;

bool IsPrime(int c) {
  for (int d = static_cast<int>(std::sqrt(static_cast<double>(c))); d >= 2; --d) {
    if (c % d == 0) return false;
  }
  return true;
}

}  // namespace

int prime_at_most(float x) {
  int c = truncate_to_int(x);
  if (c < 4) return c;
  while (!IsPrime(c)) --c;
  return c;
}

float float_multiply_nearest(float a, float b) {
  // The product of two floats is exact in double; of the two floats around it, take the
  // nearer one (the conversion gives one of them, in whichever direction the mode rounds).
  const double exact = static_cast<double>(a) * static_cast<double>(b);
  const float converted = static_cast<float>(exact);
  if (!std::isfinite(exact) || static_cast<double>(converted) == exact) return converted;
  const float other =
      std::nextafter(converted, static_cast<double>(converted) < exact ? INFINITY : -INFINITY);
  const double converted_error = std::fabs(exact - static_cast<double>(converted));
  const double other_error = std::fabs(exact - static_cast<double>(other));
  if (converted_error != other_error) return converted_error < other_error ? converted : other;
  // A tie goes to the even significand.
  int exponent = 0;
  const double significand = std::frexp(static_cast<double>(converted), &exponent);
  const bool converted_even = static_cast<long long>(std::ldexp(significand, 24)) % 2 == 0;
  return converted_even ? converted : other;
}

int prime_delay_length(int base_length, float ratio, float sample_rate, int max_length) {
  float length = float_multiply_nearest(static_cast<float>(base_length), ratio);
  length = float_multiply_nearest(length, sample_rate);
  length = float_multiply_nearest(length, kOneOver44100);
  // Bounded before the search, which would be slow for huge values; NaN ends at 1.
  const float bounded =
      std::isnan(length) ? 1.0f : std::clamp(length, 1.0f, static_cast<float>(max_length));
  return std::max(1, prime_at_most(bounded));
}
