/*
 * Shows one fixed-width slice of a long string, drawn glyph by glyph between optional caps. Create
 * copies the text and sprites and derives the size from them. SetValueEx cuts the slice for the
 * new value into current_text_, and Paint draws from that copy alone, so the slice is refreshed
 * before the repaint is asked for.
 */
#include "kiv/controls/kiv_text_selector.h"

#include <new>

#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"

namespace {
constexpr int kVerticalResizeCursor = 7;
}

KivTextSelector::~KivTextSelector() { FreeSprites(); }

// The pointers are cleared because Create, Destroy and the destructor all come through here, and a
// second pass must find nothing to delete.
void KivTextSelector::FreeSprites() {
  delete alphabet_;
  alphabet_ = nullptr;
  delete end_caps_;
  end_caps_ = nullptr;
}

bool KivTextSelector::Create(KivActiveRect* parent, const KivPoint& position, int32_t maximum,
                             const KivSpriteAlphabet* alphabet, const KivSprite* end_caps,
                             const char* items_text, int32_t item_width, int32_t user_id,
                             const char* name, bool vertical, bool reversed) {
  vertical_ = vertical;
  reversed_ = reversed;
  if (!alphabet) return false;
  const KivSize none(0, 0);
  KivControl::Create(parent, position, &none, user_id, name, nullptr, maximum);
  item_width_ = item_width > 0 ? item_width : 0;
  items_text_.assign(items_text ? items_text : "");
  FreeSprites();
  alphabet_ = new (std::nothrow) KivSpriteAlphabet;
  if (!alphabet_ || !alphabet_->CopyFrom(*alphabet)) return false;
  if (end_caps) {
    end_caps_ = new (std::nothrow) KivSprite;
    if (!end_caps_ || !end_caps_->CopyFrom(*end_caps)) return false;
  }
  // Both caps take the same frame width: 8 characters of 6 pixels with caps of 4 make 48 + 8 = 56.
  const int32_t caps = end_caps_ ? 2 * end_caps_->GetFrameSize().width : 0;
  Resize(KivSize(item_width_ * alphabet_->GetCharWidth('0') + caps, alphabet_->GetGlyphHeight()),
         false);
  show_cursor_ = true;
  cursor_.Load(kVerticalResizeCursor);
  return true;
}

void KivTextSelector::SetValueEx(int32_t value, bool notify, bool merge) {
  const int32_t old = value_;
  KivControl::SetValue(value);
  // With a width of 8, value 2 starts at character 16. A start at or past the end gives an empty
  // text, which also keeps substr from throwing.
  const size_t start = static_cast<size_t>(value_) * static_cast<size_t>(item_width_);
  current_text_ = value_ >= 0 && start < items_text_.size() ? items_text_.substr(start, item_width_) : "";
  Invalidate(nullptr, false);
  if (!notify) return;
  LifeGuard guard(this);
  SendCode(kiv_notify_value_changed, value_);
  // The receiver of the code above may have destroyed the control, so the guard is asked before
  // value_ is read.
  if (guard.Alive() && value_ != old) NotifyChange(old, merge);
}

void KivTextSelector::Destroy() {
  KivSelectorBase::Destroy();
  FreeSprites();
  cursor_.Free();
  items_text_.clear();
  current_text_.clear();
}

// Characters missing at the end of the items text are drawn as empty glyphs.
void KivTextSelector::Paint(const KivRectangle& area) {
  KivSurface* surface = GetSurface();
  if (!surface || !alphabet_) return;
  KivPoint pen(0, 0);
  if (end_caps_) {
    end_caps_->SetFrame(0);
    end_caps_->Draw(surface, area, &pen);
    pen.x = end_caps_->GetFrameSize().width;
  }
  for (int32_t i = 0; i < item_width_; ++i) {
    // Without the unsigned cast, a character above 127 could become a negative glyph code.
    const int character =
        static_cast<size_t>(i) < current_text_.size() ? static_cast<unsigned char>(current_text_[i]) : 0;
    alphabet_->DrawChar(surface, area, pen, character);
    pen.x += alphabet_->GetCharWidth(character);
  }
  if (end_caps_) {
    end_caps_->SetFrame(1);
    // The right cap goes where the last glyph ended, so glyphs narrower than "0" draw it left of
    // the control's edge.
    end_caps_->Draw(surface, area, &pen);
  }
}
