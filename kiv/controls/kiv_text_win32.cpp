/*
 * Draws the control's name as a line of text, either glyph by glyph from an owned copy of an
 * alphabet or through a graphic context in the system font. Create makes that choice and fixes the
 * height to suit; SetValue only replaces the name, and Paint reads it afresh each time.
 */
#include "kiv/controls/kiv_text.h"

#include <new>
#include <string>

#include "kiv/gui/kiv_graphic_context.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"

namespace {
constexpr size_t kMaxText = 255;
}

KivText::~KivText() { delete alphabet_; }

bool KivText::Create(KivActiveRect* parent, const KivPoint& position, int32_t extent,
                     const KivSpriteAlphabet* alphabet, const char* const* string_table,
                     int32_t count, bool vertical, const char* name, int32_t letter_spacing,
                     int32_t user_id) {
  if (alphabet && vertical) return false;
  letter_spacing_ = letter_spacing;
  table_ = string_table;
  count_ = string_table ? count : 0;
  vertical_ = vertical;
  const KivSize none(0, 0);
  const bool created = KivControl::Create(parent, position, &none, user_id, name, nullptr, 127);
  // A repeated Create drops the earlier copy, and without an alphabet the null pointer is what
  // sends Paint to the system font.
  delete alphabet_;
  alphabet_ = nullptr;
  KivSize size;
  if (alphabet) {
    alphabet_ = new (std::nothrow) KivSpriteAlphabet;
    if (!alphabet_ || !alphabet_->CopyFrom(*alphabet)) return false;
    size.Set(extent, alphabet_->GetGlyphHeight());
  } else {
    // The height stays 0 when no context can be had.
    int height = 0;
    if (KivGraphicContext* context = CreateGraphicContext(nullptr)) {
      height = context->GetTextHeight();
      ReleaseGraphicContext(context);
    }
    size = vertical ? KivSize(height, extent) : KivSize(extent, height);
  }
  Resize(size, false);
  return created;
}

void KivText::SetValue(int32_t index) {
  // With a table of 3 entries, index 2 shows table[2], while 3 and -1 show "3" and "-1".
  if (table_ && index >= 0 && index < count_) {
    SetName(table_[index]);
  } else {
    SetName(std::to_string(index).c_str());
  }
}

void KivText::Paint(const KivRectangle& area) {
  std::string text = GetName();
  // Only this local copy is cut to 255 bytes; the name keeps its full length.
  if (text.size() > kMaxText) text.resize(kMaxText);
  if (text.empty()) return;
  if (alphabet_) {
    KivSurface* surface = GetSurface();
    if (!surface) return;
    KivPoint pen(0, 0);
    for (char c : text) {
      // The cast matters to FoldAccent, whose cases are positive codes: a signed 0xE9 would be
      // negative and match none of them.
      const int character = FoldAccent(static_cast<unsigned char>(c));
      alphabet_->DrawChar(surface, area, pen, character);
      // letter_spacing_ applies to the alphabet only; the system font path below does not use it.
      pen.x += alphabet_->GetCharWidth(character) + letter_spacing_;
    }
    return;
  }
  KivGraphicContext* context = CreateGraphicContext(&area);
  if (!context) return;
  const KivSize& size = GetSize();
  // Vertical text starts at the right edge, horizontal text at 0; both start at the full height.
  context->DrawText(vertical_ ? size.width : 0, size.height, text.c_str(), vertical_);
  ReleaseGraphicContext(context);
}

void KivText::Destroy() {
  KivControl::Destroy();
  delete alphabet_;
  // Cleared so that the destructor does not delete the copy a second time.
  alphabet_ = nullptr;
}

int KivText::FoldAccent(int c) {
  switch (c) {
    case 0xC0: case 0xC2: case 0xC4: case 0xE0: case 0xE2: case 0xE4:
      return 'a';
    case 0xC7: case 0xE7:
      return 'c';
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xE8: case 0xE9: case 0xEA: case 0xEB:
      return 'e';
    case 0xCC: case 0xCE: case 0xCF: case 0xEC: case 0xEE: case 0xEF:
      return 'i';
    case 0xD2: case 0xD4: case 0xD6: case 0xF2: case 0xF4: case 0xF6:
      return 'o';
    case 0xD9: case 0xDB: case 0xDC: case 0xF9: case 0xFB: case 0xFC:
      return 'u';
    case 0xFF:
      return 'y';
    // Codes such as 0xC1 and 0xF1 come through here, so the result can still be above 127.
    default:
      return c;
  }
}
