#pragma once
// A text drawn in the toolkit's bitmap font or in the system font (Windows build). The text is
// the rect's name; SetValue picks it from a string table, or writes the number itself. The
// bitmap font has no glyphs above code 127: accented Latin-1 letters are folded to plain ones.

#include "kiv/gui/kiv_control.h"

class KivSpriteAlphabet;

class KivText : public KivControl {
 public:
  ~KivText() override;

  // extent wide and a line high (the alphabet's glyph height, else the system font's); vertical
  // text turns the extent upright. False for an alphabet with vertical text. The table is not
  // copied and must outlive the control.
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t extent,
              const KivSpriteAlphabet* alphabet, const char* const* string_table, int32_t count,
              bool vertical, const char* name, int32_t letter_spacing, int32_t user_id);

  // The text becomes table[index], or the decimal index outside the table; the value stays.
  void SetValue(int32_t index) override;
  void Paint(const KivRectangle& area) override;
  void Destroy() override;

  // Latin-1 a, i, o and u with grave, circumflex or diaeresis, c with cedilla, e with any
  // accent and y with diaeresis (capitals too) become the small plain letter; every other
  // character (the other acute accents, n with tilde) stays.
  static int FoldAccent(int character);

 private:
  KivSpriteAlphabet* alphabet_ = nullptr;  // owned copy
  bool vertical_ = false;
  const char* const* table_ = nullptr;
  int32_t count_ = 0;
  int32_t letter_spacing_ = 0;
};
