#include "kiv/gdi/kiv_gdi_objects.h"

#include "kiv/gui/kiv_graphics.h"

KivPen::KivPen(int style, const KivColour* colour, int width)
    : colour_(colour ? *colour : KivColour()), width_(width), style_(style) {
  const int gdi_style = style == kDash ? PS_DASH : style == kDot ? PS_DOT : PS_SOLID;
  pen_ = CreatePen(gdi_style, width, colour_.ToColorRef());
}

KivPen::~KivPen() {
  if (pen_) DeleteObject(pen_);
}

KivRegion::KivRegion(const KivPoint& point, const KivSize& size)
    : region_(CreateRectRgn(point.x, point.y, point.x + size.width, point.y + size.height)) {}

KivRegion::~KivRegion() {
  if (region_) DeleteObject(region_);
}

namespace {
HFONT g_fonts[2] = {nullptr, nullptr};  // upright, vertical

HFONT MakeFont(int escapement) {
  return CreateFontA(-12, 0, escapement, escapement, FW_BOLD, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     FIXED_PITCH | FF_MODERN, "Courier New");
}
}  // namespace

HFONT kiv_toolkit_font(bool vertical) {
  kiv_create_fonts();  // a program without the plug-in's load entry makes them on first use
  return g_fonts[vertical ? 1 : 0];
}

// The fonts are made once per process, on the GUI thread that loads the toolkit.
bool kiv_create_fonts() {
  if (!g_fonts[0]) g_fonts[0] = MakeFont(0);
  if (!g_fonts[1]) g_fonts[1] = MakeFont(900);
  return g_fonts[0] && g_fonts[1];
}

bool kiv_graphics_init() { return kiv_create_fonts(); }

// Nothing can use the fonts once the toolkit's module is unloaded.
bool kiv_graphics_term() {
  for (HFONT& font : g_fonts) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
  return true;
}
