#pragma once
// A tuning maps the 128 MIDI notes to pitches in octaves relative to note 60. The keyboard keeps
// a 128-entry pitch table that the selected tuning fills, and holds the tuning's description as
// state text.

#include <string>

constexpr int kTuningNoteCount = 128;

class CTuning {
 public:
  virtual ~CTuning() = default;

  // Writes kTuningNoteCount pitches.
  virtual void FillPitchTable(float* pitches) const = 0;
  virtual std::string GetStateText() const = 0;
  // False for a text this tuning cannot read.
  virtual bool SetStateText(const std::string& text) = 0;
  virtual std::string GetName() const = 0;
};

// Twelve equal steps per octave: note i lies (i - 60)/12 octaves from note 60.
class CTuningEqualTemperament : public CTuning {
 public:
  void FillPitchTable(float* pitches) const override;
  std::string GetStateText() const override { return "0"; }
  bool SetStateText(const std::string&) override { return true; }
  std::string GetName() const override { return std::string(); }
};
