#pragma once
// The concrete parameters: a driver (position <-> normalised value) combined with a value kind
// (normalised value <-> real value). Module creators construct them inside their records, call
// Init once and attach them to the module's parameter list.

#include <algorithm>
#include <cmath>
#include <string>

#include "modular/parameter.h"
#include "modular/parameter_display.h"
#include "modular/parameter_drivers.h"
#include "modular/parameter_text.h"
#include "modular/parameter_values.h"
#include "modular/truncate.h"

template <class Driver, class Value>
class Parameter_T : public Parameter {
 public:
  // Sets the default without clamping it; creators pass a default inside the range.
  void Init(int id, float minimum, float maximum, float default_value, const char* name,
            int display_kind) {
    id_ = id;
    name_ = name ? name : "";
    value_.Init(minimum, maximum);
    driver_.Init(minimum, maximum);
    driver_.SetFromNormalized(value_.Normalize(default_value));
    display_kind_ = display_kind;
    lower_limit_ = std::min(minimum, maximum);
    upper_limit_ = std::max(minimum, maximum);
  }

  int GetId() const override { return id_; }
  const char* GetName() const override { return name_.c_str(); }
  int GetDisplayKind() const override { return display_kind_; }

  int GetPosition() const override { return truncate_to_int(driver_.position); }
  float GetPositionFloat() const override { return driver_.position; }
  float GetValue() const override { return value_.Get(); }
  float GetDisplayValue() const override { return GetValue(); }
  float GetNormalized() const { return driver_.normalized; }

  void SetPosition(int position) override {
    if (position == GetPosition()) return;
    // A position past the ends would give a value outside the parameter's range.
    position = std::clamp(position, 0, Value::kIsInteger ? IntegerSpan() : 127);
    value_.SetFromNormalized(driver_.SetFromPosition(position));
  }

  void SetPositionFloat(float position) override {
    if constexpr (Value::kIsInteger) {
      // Whole positions only: the nearest one, halves toward zero.
      const int rounded = truncate_to_int(static_cast<double>(position) + 0.499);
      if (static_cast<float>(rounded) == driver_.position) return;
      const int limited = std::clamp(rounded, 0, IntegerSpan());
      value_.SetFromNormalized(driver_.SetFromPosition(limited));
    } else {
      // Host automation and links hand positions in from outside: a non-finite one would
      // poison the value for good, so it is ignored.
      // Past the ends the driver would give values outside the range: they are held at 0..127.
      if (!std::isfinite(position)) return;
      position = std::clamp(position, 0.0f, 127.0f);
      if (position == driver_.position) return;
      value_.SetFromNormalized(driver_.SetFromPosition(position));
    }
  }

  void SetValue(float value) override {
    if constexpr (Value::kIsInteger) {
      SetIntegerValue(value);
    } else {
      // Exactly 0 means off for a value kind with an exact zero, even when the minimum is above.
      const bool exact_zero = Value::kHasExactZero && value == 0;
      const double limited = exact_zero ? 0.0 : Clamp(value);
      driver_.SetFromNormalized(value_.Normalize(limited));
    }
  }

  std::string GetValueText() const override { return parameter_value_text(GetValue()); }

  void SetFromText(const std::string& text) override {
    double value = 0;
    if (!parameter_parse_number(text, &value)) return;
    // Within float range before the conversion; SetValue clamps to the limits.
    SetValue(static_cast<float>(std::clamp(value, -3.4e38, 3.4e38)));
  }

  std::string GetDisplayText() const override {
    return parameter_display_text(display_kind_, GetPosition(), GetDisplayValue());
  }

  Parameter* CloneAs(int id, const char* name) const override {
    auto* copy = new Parameter_T(*this);
    copy->id_ = id;
    copy->name_ = name ? name : "";
    return copy;
  }
  Parameter* Clone() const override { return new Parameter_T(*this); }

  float GetLowerLimit() const { return lower_limit_; }
  float GetUpperLimit() const { return upper_limit_; }

 private:
  double Clamp(double value) const {
    return std::clamp(value, static_cast<double>(lower_limit_), static_cast<double>(upper_limit_));
  }

  // The highest position of an integer parameter: maximum - minimum.
  int IntegerSpan() const {
    return std::max(0, truncate_to_int(upper_limit_) - truncate_to_int(lower_limit_));
  }

  void SetIntegerValue(float value) {
    if (std::isnan(value)) return;
    // Bounded first so the rounding cannot overflow; the result is the same after clamping.
    const double v = std::clamp(static_cast<double>(value), lower_limit_ - 1.0, upper_limit_ + 1.0);
    const int rounded = truncate_to_int(v >= 0 ? v + 0.499 : v - 0.499);
    const double limited = Clamp(rounded);
    value_.value = truncate_to_int(limited);
    driver_.SetFromNormalized((static_cast<double>(value_.value) - value_.minimum) / 127);
  }

  int id_ = 0;
  std::string name_;
  int display_kind_ = display_position;
  Driver driver_;
  Value value_;
  float lower_limit_ = 0;
  float upper_limit_ = 0;
};

// The seven parameter kinds module types use.
using LinearFloatParameter = Parameter_T<LinearDriver, ParameterFloatValue>;
using IntParameter = Parameter_T<LinearDriver, ParameterIntValue>;
using SquareFloatParameter = Parameter_T<SquareDriver, ParameterFloatValue>;
using CubeFloatParameter = Parameter_T<CubeDriver, ParameterFloatValue>;
using QuadFloatParameter = Parameter_T<QuadDriver, ParameterFloatValue>;
using ExponentialFloatParameter = Parameter_T<ExponentialDriver, ParameterFloatValue>;
using ExponentialFloatZeroParameter = Parameter_T<ExponentialDriver, ParameterFloatZeroValue>;
