#pragma once
// A stepped selector that shows one item of a list of fixed-width texts in the toolkit's bitmap
// font, optionally between two end caps (Windows build). Every SetValueEx with notify reports
// the value (0x300), changed or not; the undoable change (0x1001) follows only a change. It
// ignores double clicks, and its pointer mapping ignores the reversed flag.

#include <string>

#include "kiv/controls/kiv_selector_base.h"

class KivSprite;
class KivSpriteAlphabet;

class KivTextSelector : public KivSelectorBase {
 public:
  KivTextSelector() : KivSelectorBase(5) {}
  ~KivTextSelector() override;

  // The items text holds maximum + 1 items of item_width characters each. The alphabet and the
  // caps (frame 0 left, frame 1 right) are copied. The size fits item_width glyphs "0" and the
  // caps. False without an alphabet.
  bool Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
              const KivSpriteAlphabet* alphabet, const KivSprite* end_caps,
              const char* items_text, int32_t item_width, int32_t user_id, const char* name,
              bool vertical, bool reversed);

  void SetValueEx(int32_t value, bool notify, bool merge) override;
  int32_t ValueFromPoint(const KivPoint& point) override { return ValueAlongAxis(point, false); }

  void Destroy() override;
  void Paint(const KivRectangle& area) override;

  // The characters of the current item (fewer when the items text ends early).
  const std::string& GetCurrentText() const { return current_text_; }

 private:
  void FreeSprites();

  KivSpriteAlphabet* alphabet_ = nullptr;
  KivSprite* end_caps_ = nullptr;
  int32_t item_width_ = 0;
  std::string items_text_;
  std::string current_text_;
};
