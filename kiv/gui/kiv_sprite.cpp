/*
 * Cuts rectangles out of a surface's picture and copies them, clipped, to a target surface. Each
 * Init clears the object first and leaves it cleared when the measures it is given are refused.
 * Drawing intersects a destination rectangle with the clip and asks the target to copy or tile
 * what remains. Clear is virtual, so the base Init, called from a derived Init, empties the
 * derived fields as well, and these have to be set after that call. The surface is held as a bare
 * pointer and has to outlive the sprites that draw from it.
 */
#include "kiv/gui/kiv_sprite.h"

#include <cstring>

#include "kiv/gui/kiv_surface.h"

// --- KivSprite --------------------------------------------------------------------------------

bool KivSprite::FitsSurface(const KivRectangle& area) const {
  if (!surface_) return false;
  const KivSize& size = surface_->GetSize();
  // Right and bottom are exclusive: in a surface 64 wide a right edge of 64 still fits and 65 does
  // not. Empty and inverted areas are refused too.
  return area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
         area.right <= size.width && area.bottom <= size.height;
}

bool KivSprite::Init(KivSurface* surface, const KivPoint& origin, const KivSize& frame_size,
                     int32_t frame_count, int32_t frames_per_row, double dead_angle) {
  Clear();
  if (frame_count < 1 || frames_per_row < 1 || frame_size.width < 1 || frame_size.height < 1) {
    return false;
  }
  // The grid's extent, in 64 bits so that no product of outside sizes overflows.
  const int64_t columns = frame_count < frames_per_row ? frame_count : frames_per_row;
  // Rounded up, so a partly filled last row counts as a whole one: 10 frames at 4 to a row give
  // (10 + 4 - 1) / 4 = 3 rows, and the surface has to hold all 12 cells.
  const int64_t rows = (static_cast<int64_t>(frame_count) + frames_per_row - 1) / frames_per_row;
  const int64_t right = origin.x + columns * frame_size.width;
  const int64_t bottom = origin.y + rows * frame_size.height;
  // FitsSurface reads surface_, so it has to be set before the check; the failing branch takes it
  // back through Clear.
  surface_ = surface;
  // The limits are tested first because the casts would cut off larger values. A negative origin
  // passes these two tests and is refused by FitsSurface.
  if (right > INT32_MAX || bottom > INT32_MAX ||
      !FitsSurface(KivRectangle(origin.x, origin.y, static_cast<int32_t>(right),
                                static_cast<int32_t>(bottom)))) {
    Clear();
    return false;
  }
  origin_ = origin;
  frame_size_ = frame_size;
  frame_count_ = frame_count;
  frames_per_row_ = frames_per_row;
  dead_angle_ = dead_angle;
  frame_ = 0;
  source_ = KivRectangle(origin, frame_size);
  return true;
}

// The surface pointer is shared with the other sprite. The source rectangle is computed for frame
// 0 instead of copied, because the other sprite may be showing a later frame.
bool KivSprite::CopyFrom(const KivSprite& other) {
  origin_ = other.origin_;
  frame_size_ = other.frame_size_;
  frame_count_ = other.frame_count_;
  frames_per_row_ = other.frames_per_row_;
  dead_angle_ = other.dead_angle_;
  surface_ = other.surface_;
  frame_ = 0;
  source_ = KivRectangle(origin_, frame_size_);
  return true;
}

// The frame count of 0 makes SetFrame do nothing and the null surface makes FitsSurface fail,
// until the next Init or CopyFrom. The surface is only let go, not freed.
void KivSprite::Clear() {
  frame_size_ = KivSize();
  origin_ = KivPoint();
  source_ = KivRectangle();
  frame_count_ = 0;
  frame_ = -1;
  frames_per_row_ = 0;
  dead_angle_ = 0.0;
  surface_ = nullptr;
}

void KivSprite::SetFrame(int32_t index) {
  if (frame_count_ < 1 || frames_per_row_ < 1) return;  // no frames to choose from
  if (index < 0) index = 0;
  if (index > frame_count_ - 1) index = frame_count_ - 1;
  frame_ = index;
  // The remainder is the column and the quotient the row: with 4 frames of 16 x 16 to a row, index
  // 6 is column 2 of row 1, 32 right of the origin and 16 below it. The sums stay in range because
  // Init has checked the whole grid.
  const KivPoint top_left(origin_.x + (index % frames_per_row_) * frame_size_.width,
                          origin_.y + (index / frames_per_row_) * frame_size_.height);
  source_ = KivRectangle(top_left, frame_size_);
}

bool KivSprite::DrawSource(KivSurface* target, const KivRectangle& clip, const KivPoint& position,
                           const KivRectangle& source) const {
  if (!target) return false;
  const KivRectangle at(position, KivSize(source.Width(), source.Height()));
  KivRectangle part;
  // Having nothing inside the clip counts as success; false means a missing target or a failed
  // blit.
  if (!at.Intersect(clip, &part)) return true;
  // The source start moves by as much as the clip cut off at the left and top. With position.x 10,
  // a clip starting at 15 and a source starting at 32, part.left is 15 and the copy reads from 32
  // + 5 = 37.
  return target->Blit(surface_, part.left, part.top, source.left + (part.left - position.x),
                      source.top + (part.top - position.y), part.Width(), part.Height());
}

bool KivSprite::Draw(KivSurface* target, const KivRectangle& clip,
                     const KivPoint* position) const {
  return DrawSource(target, clip, position ? *position : KivPoint(), source_);
}

// --- KivSpriteAlphabet ------------------------------------------------------------------------

bool KivSpriteAlphabet::Init(KivSurface* surface, const KivPoint& origin, int32_t glyph_count,
                             int32_t strip_width, int32_t glyph_height,
                             const int32_t* glyph_widths, const int32_t* character_map) {
  Clear();
  if (glyph_count < 1 || glyph_height < 1 || !glyph_widths || !character_map) return false;
  surface_ = surface;
  std::vector<KivRectangle> glyphs;
  glyphs.reserve(static_cast<size_t>(glyph_count));
  // The running left edge has 64 bits so that adding a width cannot overflow before it is tested.
  // Widths of 5, 7 and 4 from x = 10 give the spans 10 to 15, 15 to 22 and 22 to 26.
  int64_t x = origin.x;
  for (int32_t i = 0; i < glyph_count; ++i) {
    const int64_t right = x + glyph_widths[i];
    if (glyph_widths[i] < 1 || right > INT32_MAX ||
        !FitsSurface(KivRectangle(static_cast<int32_t>(x), origin.y,
                                  static_cast<int32_t>(right), origin.y + glyph_height))) {
      Clear();
      return false;
    }
    glyphs.emplace_back(static_cast<int32_t>(x), origin.y, static_cast<int32_t>(right),
                        origin.y + glyph_height);
    x = right;
  }
  // The base gets one 1 x 1 frame at the origin, which lies inside the first glyph just checked,
  // so the result needs no test. The call also runs the alphabet's own Clear, which is why the
  // rectangles were gathered in a local vector and the fields are filled only afterwards.
  KivSprite::Init(surface, origin, KivSize(1, 1), 1, 1, 1.0);
  glyphs_ = std::move(glyphs);
  strip_width_ = strip_width;
  glyph_height_ = glyph_height;
  // The caller's map has to hold kMapSize entries, since all of them are read. Their values are
  // not checked here; GlyphOf tests them at each lookup.
  std::memcpy(map_, character_map, sizeof map_);
  return true;
}

bool KivSpriteAlphabet::CopyFrom(const KivSpriteAlphabet& other) {
  // The glyph rectangles are in surface coordinates, so they stay right in the copy because it
  // shares the surface.
  KivSprite::CopyFrom(other);
  glyphs_ = other.glyphs_;
  strip_width_ = other.strip_width_;
  glyph_height_ = other.glyph_height_;
  std::memcpy(map_, other.map_, sizeof map_);
  return true;
}

void KivSpriteAlphabet::Clear() {
  glyphs_.clear();
  strip_width_ = 0;
  glyph_height_ = 0;
  // A zeroed map points every character at glyph 0, yet GlyphOf finds none, because it checks the
  // index against the now empty glyphs_.
  std::memset(map_, 0, sizeof map_);
  KivSprite::Clear();
}

const KivRectangle* KivSpriteAlphabet::GlyphOf(int character) const {
  // A signed char holding a byte above 127 arrives here as a negative number and would otherwise
  // index before the map.
  if (character < 0 || character >= kMapSize) return nullptr;
  const int32_t glyph = map_[character];
  if (glyph < 0 || glyph >= GetGlyphCount()) return nullptr;  // a map entry without a glyph
  // Points into glyphs_, so the result holds only until the next Init, CopyFrom or Clear.
  return &glyphs_[static_cast<size_t>(glyph)];
}

int32_t KivSpriteAlphabet::GetCharWidth(int character) const {
  const KivRectangle* glyph = GlyphOf(character);
  return glyph ? glyph->Width() : 0;
}

bool KivSpriteAlphabet::DrawChar(KivSurface* target, const KivRectangle& clip,
                                 const KivPoint& position, int character) const {
  const KivRectangle* glyph = GlyphOf(character);
  // A character without a glyph is passed over as a success, so false keeps meaning that drawing
  // failed.
  if (!glyph) return true;
  return DrawSource(target, clip, position, *glyph);
}

// --- KivSlicedSprite --------------------------------------------------------------------------

bool KivSlicedSprite::Init(KivSurface* surface, const KivPoint& origin, const KivSize& frame_size,
                           int32_t first_cap, int32_t last_cap, bool vertical) {
  Clear();
  const int32_t extent = vertical ? frame_size.height : frame_size.width;
  // The last cap is compared with what the first one leaves, which avoids a sum that could
  // overflow. An extent of 20 takes caps of 8 and 12, with no middle left, but refuses 8 and 13.
  if (first_cap < 0 || last_cap < 0 || first_cap > extent || last_cap > extent - first_cap) {
    return false;
  }
  // Has to come before the caps are stored, because it calls Clear, which would set them back to
  // 0.
  if (!KivSprite::Init(surface, origin, frame_size, 1, 1, 0.0)) return false;
  first_cap_ = first_cap;
  last_cap_ = last_cap;
  vertical_ = vertical;
  return true;
}

void KivSlicedSprite::Clear() {
  first_cap_ = 0;
  last_cap_ = 0;
  vertical_ = false;
  KivSprite::Clear();
}

bool KivSlicedSprite::Draw(KivSurface* target, const KivRectangle& clip,
                           const KivPoint& position, int32_t length) const {
  if (!target) return false;
  const KivRectangle area =
      vertical_ ? KivRectangle(position.x, position.y, position.x + frame_size_.width,
                               position.y + length)
                : KivRectangle(position.x, position.y, position.x + length,
                               position.y + frame_size_.height);
  if (!area.Intersect(clip, nullptr)) return true;
  return vertical_ ? DrawVertical(target, clip, position, length)
                   : DrawHorizontal(target, clip, position, length);
}

// Each of the three pieces is clipped on its own. One outside the clip is skipped, while a failed
// draw ends the method and leaves the later pieces undrawn.
bool KivSlicedSprite::DrawVertical(KivSurface* target, const KivRectangle& clip,
                                   const KivPoint& at, int32_t length) const {
  const KivRectangle& s = source_;
  const int32_t w = frame_size_.width;
  KivRectangle part;
  if (KivRectangle(at.x, at.y, at.x + w, at.y + first_cap_).Intersect(clip, &part) &&
      !target->Blit(surface_, part.left, part.top, s.left + (part.left - at.x),
                    s.top + (part.top - at.y), part.Width(), part.Height())) {
    return false;
  }
  // For a frame 20 high with caps of 4 and 6 and a length of 50, the middle covers rows 4 to 44
  // and repeats the 10 source rows between the caps. If the caps fill the whole frame the piece
  // height is 0, and the surface's Tile returns true without drawing.
  if (KivRectangle(at.x, at.y + first_cap_, at.x + w, at.y + length - last_cap_)
          .Intersect(clip, &part) &&
      !target->TileVertical(surface_, part.left, part.top, s.left + (part.left - at.x),
                            s.top + first_cap_, part.Height(),
                            s.Height() - first_cap_ - last_cap_, part.Width())) {
    return false;
  }
  // The last cap is placed from the end of the length and read from the bottom of the frame: in
  // the same example it starts at row 44 and reads from frame row 14.
  const int32_t last_top = at.y + length - last_cap_;
  if (KivRectangle(at.x, last_top, at.x + w, at.y + length).Intersect(clip, &part) &&
      !target->Blit(surface_, part.left, part.top, s.left + (part.left - at.x),
                    s.bottom - last_cap_ + (part.top - last_top), part.Width(),
                    part.Height())) {
    return false;
  }
  return true;
}

// The steps of DrawVertical with the axes exchanged, so the caps are widths here and the frame's
// height is the fixed side.
bool KivSlicedSprite::DrawHorizontal(KivSurface* target, const KivRectangle& clip,
                                     const KivPoint& at, int32_t length) const {
  const KivRectangle& s = source_;
  const int32_t h = frame_size_.height;
  KivRectangle part;
  if (KivRectangle(at.x, at.y, at.x + first_cap_, at.y + h).Intersect(clip, &part) &&
      !target->Blit(surface_, part.left, part.top, s.left + (part.left - at.x),
                    s.top + (part.top - at.y), part.Width(), part.Height())) {
    return false;
  }
  if (KivRectangle(at.x + first_cap_, at.y, at.x + length - last_cap_, at.y + h)
          .Intersect(clip, &part) &&
      !target->TileHorizontal(surface_, part.left, part.top, s.left + first_cap_,
                              s.top + (part.top - at.y), part.Width(),
                              s.Width() - first_cap_ - last_cap_, part.Height())) {
    return false;
  }
  // With a frame 30 wide, a last cap of 5 and a length of 100, the cap lands 95 right of at.x and
  // reads from column 25 of the frame.
  const int32_t last_left = at.x + length - last_cap_;
  if (KivRectangle(last_left, at.y, at.x + length, at.y + h).Intersect(clip, &part) &&
      !target->Blit(surface_, part.left, part.top, s.right - last_cap_ + (part.left - last_left),
                    s.top + (part.top - at.y), part.Width(), part.Height())) {
    return false;
  }
  return true;
}
