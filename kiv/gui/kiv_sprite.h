#pragma once
// Frames cut from a surface: KivSprite (a strip or grid of equally sized frames),
// KivSpriteAlphabet (a bitmap font of glyphs side by side in one row) and KivSlicedSprite (two
// caps and a tiled middle, drawn at any length). Sprites do not own their surface.

#include <cstdint>
#include <vector>

#include "kiv/gui/kiv_rectangle.h"

#ifdef _WIN32
#include <windows.h>
#undef GetCharWidth  // the alphabet's own, not GDI's
#endif

class KivSurface;

class KivSprite {
 public:
  KivSprite() = default;
  virtual ~KivSprite() = default;
  KivSprite(const KivSprite&) = delete;
  KivSprite& operator=(const KivSprite&) = delete;

  // Frames of frame_size from the origin, frames_per_row to a row. False, leaving the sprite
  // cleared, when the frames do not lie inside the surface.
  bool Init(KivSurface* surface, const KivPoint& origin, const KivSize& frame_size,
            int32_t frame_count, int32_t frames_per_row, double dead_angle);
  // Takes the other sprite's frames and surface; the current frame becomes 0.
  bool CopyFrom(const KivSprite& other);
  // Back to the constructed state.
  virtual void Clear();

  // Selects a frame, clamped to the first and last.
  void SetFrame(int32_t index);
  // Draws the current frame at the position (null: 0, 0) of the target's viewport, clipped.
  bool Draw(KivSurface* target, const KivRectangle& clip, const KivPoint* position) const;

  const KivSize& GetFrameSize() const { return frame_size_; }
  const KivPoint& GetOrigin() const { return origin_; }
  const KivRectangle& GetSourceRect() const { return source_; }
  int32_t GetFrameCount() const { return frame_count_; }
  int32_t GetFrame() const { return frame_; }
  int32_t GetFramesPerRow() const { return frames_per_row_; }
  double GetDeadAngle() const { return dead_angle_; }
  KivSurface* GetSurface() const { return surface_; }

 protected:
  // Draws the source rectangle at the position: the part inside the clip.
  bool DrawSource(KivSurface* target, const KivRectangle& clip, const KivPoint& position,
                  const KivRectangle& source) const;
  bool FitsSurface(const KivRectangle& area) const;

  KivSize frame_size_;
  KivPoint origin_;
  KivRectangle source_;
  int32_t frame_count_ = 0;
  int32_t frame_ = -1;
  int32_t frames_per_row_ = 0;
  double dead_angle_ = 0.0;
  KivSurface* surface_ = nullptr;
};

// A bitmap font: one glyph per character code 0..127 through the character map.
class KivSpriteAlphabet : public KivSprite {
 public:
  static constexpr int kMapSize = 128;

  // Glyph i is glyph_widths[i] wide; glyphs lie side by side from the origin. False, leaving the
  // alphabet cleared, when a glyph does not lie inside the surface.
  bool Init(KivSurface* surface, const KivPoint& origin, int32_t glyph_count,
            int32_t strip_width, int32_t glyph_height, const int32_t* glyph_widths,
            const int32_t* character_map);
  bool CopyFrom(const KivSpriteAlphabet& other);
  void Clear() override;

  // 0 for codes of 128 and above and for characters without a glyph.
  int32_t GetCharWidth(int character) const;
  // Draws the character's glyph with its top-left at the position; nothing for codes of 128 and
  // above and for characters without a glyph.
  bool DrawChar(KivSurface* target, const KivRectangle& clip, const KivPoint& position,
                int character) const;

  int32_t GetGlyphCount() const { return static_cast<int32_t>(glyphs_.size()); }
  int32_t GetGlyphHeight() const { return glyph_height_; }
  int32_t GetStripWidth() const { return strip_width_; }

 private:
  const KivRectangle* GlyphOf(int character) const;

  std::vector<KivRectangle> glyphs_;
  int32_t strip_width_ = 0;
  int32_t glyph_height_ = 0;
  int32_t map_[kMapSize] = {};
};

// A frame drawn at any length: the first cap, the middle tiled, the last cap.
class KivSlicedSprite : public KivSprite {
 public:
  bool Init(KivSurface* surface, const KivPoint& origin, const KivSize& frame_size,
            int32_t first_cap, int32_t last_cap, bool vertical);
  void Clear() override;

  // Draws the current frame at the position, length long along its axis, clipped.
  bool Draw(KivSurface* target, const KivRectangle& clip, const KivPoint& position,
            int32_t length) const;

  int32_t GetFirstCap() const { return first_cap_; }
  int32_t GetLastCap() const { return last_cap_; }
  bool IsVertical() const { return vertical_; }

 private:
  bool DrawVertical(KivSurface* target, const KivRectangle& clip, const KivPoint& at,
                    int32_t length) const;
  bool DrawHorizontal(KivSurface* target, const KivRectangle& clip, const KivPoint& at,
                      int32_t length) const;

  int32_t first_cap_ = 0;
  int32_t last_cap_ = 0;
  bool vertical_ = false;
};
