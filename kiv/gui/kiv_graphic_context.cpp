/*
 * Forwards drawing calls to an implementation object created for the surface. Lines, rectangles
 * and text are given in the caller's coordinates and shifted by the origin on the way; characters
 * and sprites are passed on as they are. Without a surface there is no implementation, and the
 * calls draw nothing.
 */
#include "kiv/gui/kiv_graphic_context.h"

KivGraphicContext::KivGraphicContext(KivActiveRect* rect, KivSurface* surface,
                                     const KivPoint& origin, const KivRectangle& area,
                                     const KivRectangle& visible)
    : rect_(rect),
      surface_(surface),
      origin_(origin),
      area_(area),
      imp_(surface ? kiv_new_graphic_context_imp(surface, visible) : nullptr) {}

// The implementation is owned here; the rect and the surface are not deleted.
KivGraphicContext::~KivGraphicContext() { delete imp_; }

KivPen* KivGraphicContext::SelectPen(KivPen* pen) {
  return imp_ ? imp_->SelectPen(pen) : nullptr;
}

int KivGraphicContext::GetPenWidth() { return imp_ ? imp_->GetPenWidth() : 0; }

bool KivGraphicContext::MoveTo(int x, int y) {
  if (!rect_ || !imp_) return false;
  // The current point is kept in the caller's coordinates, while the implementation gets the
  // shifted ones: with the origin at (10, 20), moving to (15, 25) stores (15, 25) and passes on
  // (5, 5).
  current_.Set(x, y);
  return imp_->MoveTo(x - origin_.x, y - origin_.y);
}

bool KivGraphicContext::LineTo(int x, int y) {
  if (!rect_ || !imp_) return false;
  current_.Set(x, y);
  return imp_->LineTo(x - origin_.x, y - origin_.y);
}

bool KivGraphicContext::FillRect(int left, int top, int right, int bottom,
                                 const KivColour* colour) {
  if (!colour || !rect_ || !imp_) return false;
  return imp_->FillRect(left - origin_.x, top - origin_.y, right - origin_.x, bottom - origin_.y,
                        *colour);
}

bool KivGraphicContext::DrawText(int x, int y, const char* text, bool vertical) {
  // Null or empty text is refused. For other text the result is true and does not tell whether
  // anything was drawn.
  if (!text || !*text) return false;
  if (imp_) imp_->DrawText(x - origin_.x, y - origin_.y, text, vertical);
  return true;
}

bool KivGraphicContext::GetTextExtent(const char* text, bool vertical, KivSize* size) {
  return text && size && imp_ && imp_->GetTextExtent(text, vertical, size);
}

// Without an implementation the height is -1, whereas the pen width above is 0.
int KivGraphicContext::GetTextHeight() { return imp_ ? imp_->GetTextHeight() : -1; }

// Position and clip are not shifted by the origin here, nor in the two sprite methods below, so
// callers must supply them in the implementation's coordinates.
bool KivGraphicContext::DrawChar(const KivPoint& position, const KivSpriteAlphabet& alphabet,
                                 int character, const KivRectangle& clip) {
  return imp_ && imp_->DrawChar(position, alphabet, character, clip);
}

bool KivGraphicContext::DrawSliced(const KivPoint& position, const KivSlicedSprite& sprite,
                                   int length, const KivRectangle& clip) {
  return imp_ && imp_->DrawSliced(position, sprite, length, clip);
}

bool KivGraphicContext::DrawSprite(const KivPoint& position, const KivSprite& sprite,
                                   const KivRectangle& clip) {
  return imp_ && imp_->DrawSprite(position, sprite, clip);
}
