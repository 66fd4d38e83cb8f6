#pragma once
// Lines, fills and text with GDI on a surface's memory device context, clipped to one rectangle
// of the surface.

#include <windows.h>

#include "kiv/gdi/kiv_gdi_objects.h"
#include "kiv/gui/kiv_graphic_context.h"

class KivSurfaceImpWin;

class KivGraphicContextImpGDI : public KivGraphicContextImp {
 public:
  // Takes the surface's device context (none while another user holds it: nothing is drawn).
  KivGraphicContextImpGDI(KivSurface* surface, const KivRectangle& visible);
  // Restores the device context's pen, removes the clip and gives the context back.
  ~KivGraphicContextImpGDI() override;

  // The default pen stands for the pen the device context held before the first selection.
  KivPen* SelectPen(KivPen* pen) override;
  int GetPenWidth() override;
  bool MoveTo(int x, int y) override;
  bool LineTo(int x, int y) override;
  bool FillRect(int left, int top, int right, int bottom, const KivColour& colour) override;
  bool DrawText(int x, int y, const char* text, bool vertical) override;
  bool GetTextExtent(const char* text, bool vertical, KivSize* size) override;
  int GetTextHeight() override;
  bool DrawChar(const KivPoint& position, const KivSpriteAlphabet& alphabet, int character,
                const KivRectangle& clip) override;
  bool DrawSliced(const KivPoint& position, const KivSlicedSprite& sprite, int length,
                  const KivRectangle& clip) override;
  bool DrawSprite(const KivPoint& position, const KivSprite& sprite,
                  const KivRectangle& clip) override;

  HDC GetDC() const { return dc_; }

 private:
  KivSurface* surface_;
  KivSurfaceImpWin* surface_imp_;
  HDC dc_ = nullptr;
  HRGN clip_ = nullptr;
  KivPen default_pen_;
  KivPen* current_pen_;
  HGDIOBJ original_pen_ = nullptr;  // the device context's pen before the first selection
};
