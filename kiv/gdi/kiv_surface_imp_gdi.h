#pragma once
// The GDI surface: a 32-bit DIB section selected into a memory device context, copied with
// BitBlt; a surface with a key colour is copied pixel by pixel (TransparentBlt is far slower,
// most of all under Wine, where each call builds and frees temporary bitmaps).

#include <windows.h>

#include <cstdint>

#include "kiv/gui/kiv_surface.h"

// A surface implementation of the Windows build: it lends its device context to one user at a
// time (a graphic context or the window's paint).
class KivSurfaceImpWin : public KivSurfaceImp {
 public:
  // The memory DC, marked in use; null (and a trace) while another user holds it.
  virtual HDC GetDC() = 0;
  virtual void ReleaseDC(HDC dc) = 0;
};

class KivSurfaceImpGDI : public KivSurfaceImpWin {
 public:
  KivSurfaceImpGDI() = default;
  ~KivSurfaceImpGDI() override;

  bool Create(const KivSize& size) override;
  bool Load(KivSize* size, const char* file_name, const KivColour* key) override;
  void Free() override;
  bool Blit(KivSurfaceImp* source, int x, int y, int source_x, int source_y, int width,
            int height) override;
  bool TileHorizontal(KivSurfaceImp* source, int x, int y, int source_x, int source_y, int length,
                      int piece_width, int height) override;
  bool TileVertical(KivSurfaceImp* source, int x, int y, int source_x, int source_y, int length,
                    int piece_height, int width) override;
  // GDI bitmaps are device-independent of the display mode: nothing to rebuild.
  void OnDisplayChange() override {}

  HDC GetDC() override;
  void ReleaseDC(HDC dc) override;

  HBITMAP GetBitmap() const { return bitmap_; }

 private:
  // Selects the bitmap into a new memory DC compatible with the display.
  bool Select(HBITMAP bitmap);
  // Copies a loaded bitmap into a new DIB section and frees it; false (and nothing held) if not.
  bool CopyIntoSection(HBITMAP bitmap, const KivSize& size);
  // Makes a 32-bit top-down DIB section (its pixels in bits_) and selects it.
  bool CreateSection(const KivSize& size);
  // Copies the keyed source's pixels that differ from its key, within the DC's clip box. False
  // when this cannot be done in memory (no pixels, a complex clip): the caller uses GDI.
  bool CopyKeyed(const KivSurfaceImpGDI& source, int x, int y, int source_x, int source_y,
                 int width, int height, bool* copied);
  bool Tile(KivSurfaceImp* source, int x, int y, int source_x, int source_y, int length,
            int piece, int across, bool horizontal);
  // One block copy from the source, transparent when the source has a key colour.
  bool Copy(const KivSurfaceImpGDI& source, int x, int y, int source_x, int source_y, int width,
            int height);

  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_bitmap_ = nullptr;
  HDC dc_ = nullptr;
  bool dc_free_ = true;
  uint32_t* bits_ = nullptr;  // the DIB section's rows, top-down; null for another bitmap
  KivSize size_;
  int transparency_ = 0;  // 0 opaque, 1 key colour
  COLORREF key_ = 0;
};
