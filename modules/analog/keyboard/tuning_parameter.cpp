/*
 * Forwards text to and from a borrowed tuning, set by Init, and gives fixed answers while there is
 * none.
 */
#include "modules/analog/keyboard/tuning_parameter.h"

void TuningParameter::Init(CTuning* tuning, int id, const char* name) {
  tuning_ = tuning;
  id_ = id;
  name_ = name ? name : "";
}

std::string TuningParameter::GetValueText() const {
  return tuning_ ? tuning_->GetStateText() : std::string("0");
}

void TuningParameter::SetFromText(const std::string& text) {
  if (tuning_) tuning_->SetStateText(text);
}

std::string TuningParameter::GetDisplayText() const {
  return tuning_ ? tuning_->GetName() : std::string();
}

Parameter* TuningParameter::CloneAs(int id, const char* name) const {
  // Copies the pointer, not the tuning: text set through the clone reaches the same tuning.
  auto* copy = new TuningParameter(*this);
  copy->id_ = id;
  copy->name_ = name ? name : "";
  return copy;
}

Parameter* TuningParameter::Clone() const { return new TuningParameter(*this); }
