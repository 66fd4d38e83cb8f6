#pragma once
// The parameter through which a tuning's description travels as module state text: its value
// text is the tuning's state text, its display text the tuning's name. It has no position or
// value of its own.

#include <string>

#include "modular/parameter.h"
#include "modules/analog/keyboard/tuning.h"

class TuningParameter : public Parameter {
 public:
  // The tuning is not owned and may be null.
  void Init(CTuning* tuning, int id, const char* name);

  int GetId() const override { return id_; }
  const char* GetName() const override { return name_.c_str(); }
  void SetPosition(int) override {}
  int GetPosition() const override { return 0; }
  void SetValue(float) override {}
  float GetValue() const override { return 0; }
  void SetPositionFloat(float) override {}
  float GetPositionFloat() const override { return 0; }
  // "0" without a tuning.
  std::string GetValueText() const override;
  void SetFromText(const std::string& text) override;
  std::string GetDisplayText() const override;
  float GetDisplayValue() const override { return GetValue(); }
  Parameter* CloneAs(int id, const char* name) const override;
  Parameter* Clone() const override;
  int GetDisplayKind() const override { return display_plain; }

 private:
  CTuning* tuning_ = nullptr;
  int id_ = 0;
  std::string name_;
};
