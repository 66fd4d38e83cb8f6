#pragma once
// The GDI objects the toolkit hands around: pens, rectangular regions and the toolkit's fonts.

#include <windows.h>

#include "kiv/gui/kiv_colour.h"
#include "kiv/gui/kiv_rectangle.h"

class KivPen {
 public:
  enum Style { kSolid = 0, kDash = 1, kDot = 2 };

  // A pen of the style and colour (null: black) and width.
  KivPen(int style, const KivColour* colour, int width);
  virtual ~KivPen();
  KivPen(const KivPen&) = delete;
  KivPen& operator=(const KivPen&) = delete;

  const KivColour& GetColour() const { return colour_; }
  int GetWidth() const { return width_; }
  int GetStyle() const { return style_; }
  HPEN GetHandle() const { return pen_; }

 private:
  KivColour colour_;
  int width_;
  int style_;
  HPEN pen_;
};

// A rectangular region, deleted with the object.
class KivRegion {
 public:
  KivRegion(const KivPoint& point, const KivSize& size);
  ~KivRegion();
  KivRegion(const KivRegion&) = delete;
  KivRegion& operator=(const KivRegion&) = delete;

  HRGN GetHandle() const { return region_; }

 private:
  HRGN region_;
};

// The toolkit's upright or vertical font (null before kiv_create_fonts or after a failure).
HFONT kiv_toolkit_font(bool vertical);

// The character height of the native controls' font in pixels: 8 points at 96 dots per inch.
constexpr int kKivControlFontHeight = -11;
// The native controls' font: the system's dialog face, sized in pixels like the layout (the
// editor draws its sprites, rectangles and texts in pixels at every screen resolution; a host or
// system that scales windows scales all of it alike).
HFONT kiv_control_font();
