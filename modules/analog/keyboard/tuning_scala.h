#pragma once
// A tuning read from a Scala scale file (".scl"): a description line, a count of degrees, then
// one pitch per line as cents (with a period) or as a ratio (numerator/denominator, or a whole
// number n for n/1); lines starting with '!' are comments. Degree 0 (1/1) is implicit and the
// last degree is the period, usually the octave. The scale is anchored so that its degree 0
// lies on the reference note with the reference pitch.
//
// All storage is fixed-size, so a scale copies without allocating: the keyboard takes a scale
// loaded on the GUI thread by assignment on the audio thread.

#include <iosfwd>
#include <string>

#include "modules/analog/keyboard/tuning.h"

class CTuningScala : public CTuning {
 public:
  // Files and state texts with more degrees are refused.
  static constexpr int kMaxDegrees = 4096;
  // Longer names are cut at a character boundary.
  static constexpr int kMaxNameBytes = 255;

  // Reads a Scala file from an open text stream; the path gives the name (its last component).
  // On success the scale is replaced and the reference is kept. A malformed file (no count line,
  // a count or pitch that is not a number, more than kMaxDegrees degrees, fewer degree lines than
  // the count, a zero or negative ratio, a pitch that is not finite) returns false and leaves an
  // empty scale without a name.
  bool Load(std::istream& stream, const std::string& path);
  // Opens the file at a UTF-8 path (any characters, also outside the ANSI code page) and loads
  // it; false as Load, or when the file cannot be opened.
  bool LoadFile(const std::string& path);
  // The next line that does not begin with '!', without its line end; false at the end of the
  // stream. Lines are cut at kMaxLineBytes.
  static bool ReadLine(std::istream& stream, std::string& line);
  static constexpr size_t kMaxLineBytes = 4096;

  // Count 0 puts every note on the reference pitch.
  void FillPitchTable(float* pitches) const override;
  // Base64 of "Version 2 \n<name length> <name>\n<reference note>\n<reference pitch>\n<count>\n"
  // and one line per degree in cents (numbers in the "C" locale, six significant digits).
  std::string GetStateText() const override;
  // Reads what GetStateText writes, and the older form without the "Version 2" head and the name.
  // Fields are bounded (reference note 0..127, reference pitch within 128 octaves, at most
  // kMaxDegrees degrees, the name within the text) and reading stops at the first field that is not a number. False (and an empty scale)
  // for text that is not base64.
  bool SetStateText(const std::string& text) override;
  std::string GetName() const override { return name_; }

  // The note clamped to 0..127; a pitch beyond 128 octaves either way (or no number) is ignored.
  void SetReference(int note, float pitch);
  int GetReferenceNote() const { return reference_note_; }
  float GetReferencePitch() const { return reference_pitch_; }
  int GetDegreeCount() const { return degree_count_; }
  // Degree 1..count in cents (degree 0 is 0).
  float GetCents(int degree) const;

 private:
  void Clear();
  void SetName(const char* text, size_t length);

  int degree_count_ = 0;
  float cents_[kMaxDegrees] = {};
  int reference_note_ = 60;
  float reference_pitch_ = 0;
  char name_[kMaxNameBytes + 1] = "";
};
