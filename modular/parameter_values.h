#pragma once
// Value kinds map a normalised value x (0..1) to the real value a module's DSP reads. Normalize
// stores a real value and returns its normalised value; SetFromNormalized stores the real value
// of a normalised one.

#include <cstdint>

#include "modular/truncate.h"

// v = minimum + x * range. The minimum may exceed the maximum: the mapping then runs downward.
struct ParameterFloatValue {
  static constexpr bool kIsInteger = false;
  static constexpr bool kHasExactZero = false;

  float value = 0;
  float minimum = 0;
  float maximum = 0;
  float range = 0;

  void Init(double new_minimum, double new_maximum) {
    minimum = static_cast<float>(new_minimum);
    maximum = static_cast<float>(new_maximum);
    range = static_cast<float>(new_maximum - new_minimum);
  }

  double Normalize(double v) {
    value = static_cast<float>(v);
    return (v - minimum) / range;
  }

  void SetFromNormalized(double x) { value = static_cast<float>(range * x + minimum); }

  float Get() const { return value; }
};

// As ParameterFloatValue, with an exact 0 below the curve: x = 0 means the value 0 (off).
struct ParameterFloatZeroValue : ParameterFloatValue {
  static constexpr bool kHasExactZero = true;

  double Normalize(double v) {
    if (v == 0) {
      value = 0;
      return 0;
    }
    return ParameterFloatValue::Normalize(v);
  }

  void SetFromNormalized(double x) {
    if (x == 0) {
      value = 0;
    } else {
      ParameterFloatValue::SetFromNormalized(x);
    }
  }
};

// Whole steps: position p means minimum + p, so the span maximum - minimum is at most 127.
struct ParameterIntValue {
  static constexpr bool kIsInteger = true;
  static constexpr bool kHasExactZero = false;

  int32_t value = 0;
  int32_t minimum = 0;
  int32_t maximum = 0;

  void Init(double new_minimum, double new_maximum) {
    minimum = truncate_to_int(new_minimum);
    maximum = truncate_to_int(new_maximum);
  }

  double Normalize(double v) {
    value = truncate_to_int(v);
    return (static_cast<double>(value) - minimum) * (1.0 / 127);
  }

  void SetFromNormalized(double x) {
    value = static_cast<int32_t>(truncate_to_int(x * 127 + 0.4) + static_cast<int64_t>(minimum));
  }

  float Get() const { return static_cast<float>(value); }
};
