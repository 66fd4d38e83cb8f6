#pragma once
// A short-lived drawing context bound to one active rectangle: lines, fills and text in the
// rect's coordinates (moved by its origin in the back buffer and clipped to its visible part),
// and sprites in the back buffer's viewport of the rect. It holds the surface's device context
// while it lives, so only one context (or one paint) draws at a time.

#include "kiv/gui/kiv_colour.h"
#include "kiv/gui/kiv_rectangle.h"

#ifdef _WIN32
#include <windows.h>
#undef DrawText  // the context's own, not the user interface's
#endif

class KivActiveRect;
class KivPen;
class KivSlicedSprite;
class KivSprite;
class KivSpriteAlphabet;
class KivSurface;

class KivGraphicContextImp {
 public:
  virtual ~KivGraphicContextImp() = default;
  // Selects the pen; returns the pen that was current.
  virtual KivPen* SelectPen(KivPen* pen) = 0;
  virtual int GetPenWidth() = 0;
  virtual bool MoveTo(int x, int y) = 0;
  virtual bool LineTo(int x, int y) = 0;
  virtual bool FillRect(int left, int top, int right, int bottom, const KivColour& colour) = 0;
  virtual bool DrawText(int x, int y, const char* text, bool vertical) = 0;
  virtual bool GetTextExtent(const char* text, bool vertical, KivSize* size) = 0;
  virtual int GetTextHeight() = 0;
  virtual bool DrawChar(const KivPoint& position, const KivSpriteAlphabet& alphabet,
                        int character, const KivRectangle& clip) = 0;
  virtual bool DrawSliced(const KivPoint& position, const KivSlicedSprite& sprite, int length,
                          const KivRectangle& clip) = 0;
  virtual bool DrawSprite(const KivPoint& position, const KivSprite& sprite,
                          const KivRectangle& clip) = 0;
};

// The platform's implementation over the surface, clipped to the visible rectangle (in the
// surface's pixels); null when it cannot be made.
KivGraphicContextImp* kiv_new_graphic_context_imp(KivSurface* surface,
                                                  const KivRectangle& visible);

class KivGraphicContext {
 public:
  // For the rect: its surface, origin (scroll position - window offset), drawing area and the
  // visible rectangle that clips everything.
  KivGraphicContext(KivActiveRect* rect, KivSurface* surface, const KivPoint& origin,
                    const KivRectangle& area, const KivRectangle& visible);
  ~KivGraphicContext();
  KivGraphicContext(const KivGraphicContext&) = delete;
  KivGraphicContext& operator=(const KivGraphicContext&) = delete;

  KivPen* SelectPen(KivPen* pen);
  int GetPenWidth();
  bool MoveTo(int x, int y);
  bool LineTo(int x, int y);
  // Fills left..right x top..bottom; false without a colour.
  bool FillRect(int left, int top, int right, int bottom, const KivColour* colour);
  // Draws the text with its baseline at y; false for no text or an empty one.
  bool DrawText(int x, int y, const char* text, bool vertical);
  // The text's width and height; exchanged for vertical text.
  bool GetTextExtent(const char* text, bool vertical, KivSize* size);
  int GetTextHeight();
  bool DrawChar(const KivPoint& position, const KivSpriteAlphabet& alphabet, int character,
                const KivRectangle& clip);
  bool DrawSliced(const KivPoint& position, const KivSlicedSprite& sprite, int length,
                  const KivRectangle& clip);
  bool DrawSprite(const KivPoint& position, const KivSprite& sprite, const KivRectangle& clip);

  KivActiveRect* GetRect() const { return rect_; }
  KivSurface* GetSurface() const { return surface_; }
  const KivPoint& GetOrigin() const { return origin_; }
  const KivRectangle& GetArea() const { return area_; }
  const KivPoint& GetCurrentPoint() const { return current_; }

 private:
  KivActiveRect* rect_;
  KivSurface* surface_;
  KivPoint origin_;
  KivRectangle area_;
  KivGraphicContextImp* imp_;
  KivPoint current_;
};
