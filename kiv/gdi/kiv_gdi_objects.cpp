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
HFONT g_fonts[3] = {nullptr, nullptr, nullptr};  // upright, vertical, the controls'
constexpr int kControlFont = 2;

HFONT MakeFont(int escapement) {
  return CreateFontA(-12, 0, escapement, escapement, FW_BOLD, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     FIXED_PITCH | FF_MODERN, "Courier New");
}

// The system's dialog face at the pixel size the layout is drawn for. The system's own font
// grows with the screen's resolution while the editor's sprites and rectangles keep their
// pixels, so its text would no longer fit them.
HFONT MakeControlFont() {
  LOGFONTA face = {};
  if (!GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face)) {
    lstrcpynA(face.lfFaceName, "MS Shell Dlg", LF_FACESIZE);
    face.lfCharSet = DEFAULT_CHARSET;
  }
  face.lfHeight = kKivControlFontHeight;
  face.lfWidth = 0;
  return CreateFontIndirectA(&face);
}
}  // namespace

HFONT kiv_toolkit_font(bool vertical) {
  kiv_create_fonts();  // a program without the plug-in's load entry makes them on first use
  return g_fonts[vertical ? 1 : 0];
}

HFONT kiv_control_font() {
  kiv_create_fonts();
  return g_fonts[kControlFont];
}

// The fonts are made once per process, on the GUI thread that loads the toolkit.
bool kiv_create_fonts() {
  if (!g_fonts[0]) g_fonts[0] = MakeFont(0);
  if (!g_fonts[1]) g_fonts[1] = MakeFont(900);
  if (!g_fonts[kControlFont]) g_fonts[kControlFont] = MakeControlFont();
  return g_fonts[0] && g_fonts[1] && g_fonts[kControlFont];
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
