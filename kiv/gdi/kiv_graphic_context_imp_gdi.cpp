/*
 * Draws on a surface by borrowing its one device context for the life of the object. The
 * constructor takes the context and selects a clip region, the drawing methods use it, and the
 * destructor undoes the selections before giving it back. When no context or clip can be had, dc_
 * stays null and the GDI drawing methods report failure. Sprites take another path: they are
 * handed the surface itself.
 */
#include "kiv/gdi/kiv_graphic_context_imp_gdi.h"

#include <cstring>
#include <new>

#include "kiv/gdi/kiv_surface_imp_gdi.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"

namespace {
// Selects the toolkit's font into the device context for the scope's life.
class FontScope {
 public:
  FontScope(HDC dc, bool vertical) : dc_(dc) {
    // With no font to be had, old_ stays null: text uses the font already selected and the
    // destructor has nothing to put back.
    if (HFONT font = kiv_toolkit_font(vertical)) old_ = SelectObject(dc_, font);
  }
  ~FontScope() {
    if (old_) SelectObject(dc_, old_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};
}  // namespace

KivGraphicContextImp* kiv_new_graphic_context_imp(KivSurface* surface,
                                                  const KivRectangle& visible) {
  return new (std::nothrow) KivGraphicContextImpGDI(surface, visible);
}

KivGraphicContextImpGDI::KivGraphicContextImpGDI(KivSurface* surface, const KivRectangle& visible)
    : surface_(surface),
      surface_imp_(dynamic_cast<KivSurfaceImpWin*>(surface->GetImp())),
      default_pen_(KivPen::kSolid, nullptr, 1),
      current_pen_(&default_pen_) {
  if (!surface_imp_) return;
  dc_ = surface_imp_->GetDC();
  if (!dc_) return;
  clip_ = CreateRectRgn(visible.left, visible.top, visible.right, visible.bottom);
  if (!clip_) {  // unclipped drawing would reach the other rects: draw nothing
    surface_imp_->ReleaseDC(dc_);
    dc_ = nullptr;
    return;
  }
  // GDI keeps its own copy of the region, so clip_ still belongs to this object and is deleted in
  // the destructor.
  SelectClipRgn(dc_, clip_);
}

KivGraphicContextImpGDI::~KivGraphicContextImpGDI() {
  if (!dc_) return;
  // The surface keeps its device context for the next user, so no pen or clip may stay behind. A
  // pen must also be out of the context before its owner can delete it.
  if (original_pen_) SelectObject(dc_, original_pen_);
  SelectClipRgn(dc_, nullptr);
  if (clip_) DeleteObject(clip_);
  surface_imp_->ReleaseDC(dc_);
}

KivPen* KivGraphicContextImpGDI::SelectPen(KivPen* pen) {
  if (!pen) return nullptr;
  KivPen* previous = current_pen_;
  if (dc_) {
    // Before the first selection original_pen_ is null, so choosing the default pen then changes
    // nothing in the device context.
    HGDIOBJ handle = pen == &default_pen_ ? original_pen_ : pen->GetHandle();
    if (handle) {
      HGDIOBJ old = SelectObject(dc_, handle);
      // Only the first selection yields the context's own pen; later ones yield pens selected
      // here, which must not replace it.
      if (!original_pen_) original_pen_ = old;
    }
  }
  current_pen_ = pen;
  return previous;
}

int KivGraphicContextImpGDI::GetPenWidth() { return current_pen_->GetWidth(); }

bool KivGraphicContextImpGDI::MoveTo(int x, int y) {
  return dc_ && MoveToEx(dc_, x, y, nullptr) != FALSE;
}

bool KivGraphicContextImpGDI::LineTo(int x, int y) { return dc_ && ::LineTo(dc_, x, y) != FALSE; }

bool KivGraphicContextImpGDI::FillRect(int left, int top, int right, int bottom,
                                       const KivColour& colour) {
  if (!dc_) return false;
  const RECT area = {left, top, right, bottom};
  SetBkColor(dc_, colour.ToColorRef());
  // An opaque text call without text fills the area with the background colour, with no brush to
  // create and delete. The right and bottom edges are left out.
  ExtTextOutA(dc_, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
  return true;
}

bool KivGraphicContextImpGDI::DrawText(int x, int y, const char* text, bool vertical) {
  if (!dc_) return false;
  FontScope font(dc_, vertical);
  SetBkMode(dc_, TRANSPARENT);
  SetTextAlign(dc_, TA_BASELINE);
  TextOutA(dc_, x, y, text, static_cast<int>(std::strlen(text)));
  return true;
}

bool KivGraphicContextImpGDI::GetTextExtent(const char* text, bool vertical, KivSize* size) {
  if (!dc_) return false;
  FontScope font(dc_, vertical);
  SIZE extent;
  if (!GetTextExtentPoint32A(dc_, text, static_cast<int>(std::strlen(text)), &extent)) {
    return false;
  }
  // GDI measures along the line of text whatever its angle, so a vertical text swaps the sides: 40
  // long and 12 high becomes 12 wide and 40 high.
  if (vertical) {
    size->Set(extent.cy, extent.cx);
  } else {
    size->Set(extent.cx, extent.cy);
  }
  return true;
}

int KivGraphicContextImpGDI::GetTextHeight() {
  if (!dc_) return -1;
  FontScope font(dc_, false);
  TEXTMETRICA metrics;
  return GetTextMetricsA(dc_, &metrics) ? metrics.tmHeight : -1;
}

bool KivGraphicContextImpGDI::DrawChar(const KivPoint& position,
                                       const KivSpriteAlphabet& alphabet, int character,
                                       const KivRectangle& clip) {
  return alphabet.DrawChar(surface_, clip, position, character);
}

bool KivGraphicContextImpGDI::DrawSliced(const KivPoint& position, const KivSlicedSprite& sprite,
                                         int length, const KivRectangle& clip) {
  return sprite.Draw(surface_, clip, position, length);
}

bool KivGraphicContextImpGDI::DrawSprite(const KivPoint& position, const KivSprite& sprite,
                                         const KivRectangle& clip) {
  return sprite.Draw(surface_, clip, &position);
}
