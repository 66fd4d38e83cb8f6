#pragma once
// A module parameter: one setting held as a control position (0..127), a normalised value (0..1)
// and a real value in the parameter's own unit, kept in step. Module records hold their
// parameters as members; the module protocol drives them through this interface.

#include <string>

// How a parameter formats its value for display (parameter_display.h).
enum parameter_display_kind {
  display_position = 0,
  display_plain = 1,
  display_position_percent = 2,
  display_hertz = 3,
  display_decibels = 4,
  display_decibels_off_at_zero = 5,
  display_percent = 6,
  display_percent_off_at_zero = 7,
  display_bpm = 8,
  display_off_on = 9,
  display_gain_decibels = 10,
  display_gain_decibels_off_at_zero = 11,
  display_hertz_as_bpm = 12,
  display_bpm_as_hertz = 13,
  display_seconds = 14,
  display_seconds_off_at_zero = 15,
  display_milliseconds = 16,
  display_mono_stereo = 17,
  display_triangular_rhodes = 18,
  display_internal_external = 19,
  display_period = 20,
  display_mono_poly = 21,
  display_plain_alt = 22,
};

class Parameter {
 public:
  virtual int GetId() const = 0;
  virtual const char* GetName() const = 0;
  virtual void SetPosition(int position) = 0;
  virtual int GetPosition() const = 0;
  // Clamped to the parameter's limits; the position follows.
  virtual void SetValue(float value) = 0;
  virtual float GetValue() const = 0;
  virtual void SetPositionFloat(float position) = 0;
  virtual float GetPositionFloat() const = 0;
  // The value as module state text holds it, written in the classic "C" locale.
  virtual std::string GetValueText() const = 0;
  // Reads a number as atof would (in the "C" locale) and sets it as the value; a text without a
  // number sets 0, and a non-finite number is refused (the value stays as it was).
  virtual void SetFromText(const std::string& text) = 0;
  virtual std::string GetDisplayText() const = 0;
  virtual float GetDisplayValue() const = 0;
  // Heap copies owned by the caller.
  virtual Parameter* CloneAs(int id, const char* name) const = 0;
  virtual Parameter* Clone() const = 0;
  virtual int GetDisplayKind() const = 0;

  // Copies are deleted through this interface.
  virtual ~Parameter() = default;
};
