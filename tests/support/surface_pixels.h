/*
 * Both helpers borrow the device context from the surface's GDI implementation for a single
 * operation and hand it back before they return normally.
 */
#pragma once
// Reads and fills the pixels of a GDI surface of the toolkit (Windows build).

#include <windows.h>

#include <gtest/gtest.h>

#include "kiv/gdi/kiv_surface_imp_gdi.h"
#include "kiv/gui/kiv_surface.h"

inline COLORREF PixelOf(KivSurface& surface, int x, int y) {
  auto* imp = static_cast<KivSurfaceImpGDI*>(surface.GetImp());
  HDC dc = imp->GetDC();
  const COLORREF colour = dc ? GetPixel(dc, x, y) : CLR_INVALID;
  imp->ReleaseDC(dc);
  return colour;
}

inline void Fill(KivSurface& surface, COLORREF colour) {
  auto* imp = static_cast<KivSurfaceImpGDI*>(surface.GetImp());
  HDC dc = imp->GetDC();
  // A failed ASSERT returns from Fill alone; the calling test runs on with the surface unfilled.
  ASSERT_NE(dc, nullptr);
  HBRUSH brush = CreateSolidBrush(colour);
  const RECT all = {0, 0, surface.GetSize().width, surface.GetSize().height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  imp->ReleaseDC(dc);
}
