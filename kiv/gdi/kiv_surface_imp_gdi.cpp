/*
 * Keeps a picture as a bitmap selected into a memory device context and copies blocks between such
 * surfaces. Create and Load both end with the bitmap, its context and the replaced bitmap held
 * together until Free. A picture in a DIB section also has bits_ and size_ set, which lets keyed
 * copies work on the pixels directly. Blit and both tiling calls lead to Copy, which chooses
 * between that loop and GDI. GetDC lends the same context to one user at a time, and the clip
 * selected by that user bounds copies too.
 */
#include "kiv/gdi/kiv_surface_imp_gdi.h"

#include <algorithm>
#include <new>
#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/services/kiv_resources_win32.h"

KivSurfaceImp* kiv_new_surface_imp() { return new (std::nothrow) KivSurfaceImpGDI; }

KivSurfaceImpGDI::~KivSurfaceImpGDI() { Free(); }

// On success the surface owns the bitmap and Free deletes it; on failure the bitmap remains the
// caller's to delete.
bool KivSurfaceImpGDI::Select(HBITMAP bitmap) {
  // The display context serves only as a model. Should it be null, CreateCompatibleDC takes the
  // current screen instead.
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  dc_ = CreateCompatibleDC(display);
  if (display) DeleteDC(display);
  if (!dc_) {
    kiv_error_text(nullptr, "kiv_surface_imp_gdi", __LINE__, "GDI cant create DC\n");
    return false;
  }
  bitmap_ = bitmap;
  // The bitmap that came with the context is kept, because Free has to select it again before it
  // can delete ours.
  old_bitmap_ = SelectObject(dc_, bitmap_);
  dc_free_ = true;
  return true;
}

bool KivSurfaceImpGDI::Create(const KivSize& size) {
  // Select overwrites the handles without releasing them, so whatever the surface held must go
  // first.
  Free();
  if (!CreateSection(size)) return false;
  transparency_ = 0;
  key_ = 0;
  return true;
}

bool KivSurfaceImpGDI::CreateSection(const KivSize& size) {
  if (size.width <= 0 || size.height <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top-down: row 0 first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // GDI allocates the pixel memory along with the bitmap, so bits is valid just as long as the
  // bitmap and is never freed on its own.
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    kiv_error_text(nullptr, "kiv_surface_imp_gdi", __LINE__, "GDI cant create DIB section\n");
    return false;
  }
  if (!Select(bitmap)) {
    DeleteObject(bitmap);
    bitmap_ = nullptr;
    return false;
  }
  // Set only after Select succeeded: a non-null bits_ tells CopyKeyed that the pixels and size_
  // can be used.
  bits_ = static_cast<uint32_t*>(bits);
  size_ = size;
  return true;
}

bool KivSurfaceImpGDI::Load(KivSize* size, const char* file_name, const KivColour* key) {
  Free();
  // A bitmap resource of the module comes first; a file in the installation's Bitmap folder is
  // tried only when there is none.
  HANDLE image = LoadImageA(kiv_resource_module(), file_name, IMAGE_BITMAP, 0, 0, 0);
  std::string folder;
  if (!image && kiv_installation_path(folder)) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    const std::string path = folder + "Bitmap\\" + file_name;
    image = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  }
  if (!image) return false;
  HBITMAP bitmap = static_cast<HBITMAP>(image);
  BITMAP info;
  if (GetObjectA(bitmap, sizeof info, &info) == 0) {
    DeleteObject(bitmap);
    return false;
  }
  // The picture as the display would hold it, copied into a DIB section whose pixels a keyed
  // copy reads directly; the loaded bitmap itself serves if that fails.
  const KivSize loaded(info.bmWidth, info.bmHeight);
  // In the fallback bits_ stays null and size_ empty, so keyed copies from this surface go through
  // TransparentBlt. CopyIntoSection leaves the loaded bitmap alive when it fails, which is what
  // Select needs here.
  if (!CopyIntoSection(bitmap, loaded) && !Select(bitmap)) {
    DeleteObject(bitmap);
    bitmap_ = nullptr;
    return false;
  }
  size->Set(info.bmWidth, info.bmHeight);
  transparency_ = key ? 1 : 0;
  key_ = key ? key->ToColorRef() : 0;
  return true;
}

// Takes over the loaded bitmap only on success, when it is deleted because the section replaces
// it. On failure the half-made section is freed and the caller keeps the bitmap.
bool KivSurfaceImpGDI::CopyIntoSection(HBITMAP bitmap, const KivSize& size) {
  HDC from = CreateCompatibleDC(nullptr);
  if (!from) return false;
  HGDIOBJ old = SelectObject(from, bitmap);
  bool copied = CreateSection(size) &&
                BitBlt(dc_, 0, 0, size.width, size.height, from, 0, 0, SRCCOPY) != FALSE;
  // A bitmap can be selected into one device context at a time and cannot be deleted while
  // selected, so it is released before either outcome below.
  SelectObject(from, old);
  DeleteDC(from);
  if (copied) {
    DeleteObject(bitmap);
    return true;
  }
  Free();
  return false;
}

void KivSurfaceImpGDI::Free() {
  if (dc_) {
    // The order matters: our bitmap leaves the context, the context is deleted, and only then can
    // the bitmap be deleted. Deleting a DIB section also ends the memory behind bits_.
    SelectObject(dc_, old_bitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  bits_ = nullptr;
  size_ = KivSize();
  old_bitmap_ = nullptr;
  dc_ = nullptr;
  dc_free_ = true;
}

bool KivSurfaceImpGDI::Copy(const KivSurfaceImpGDI& source, int x, int y, int source_x,
                            int source_y, int width, int height) {
  if (!dc_ || !source.dc_) return false;
  if (source.transparency_ == 1) {
    bool copied = false;
    // False means that the pixel loop does not handle this case and GDI must; the outcome of a
    // handled copy is in copied.
    if (CopyKeyed(source, x, y, source_x, source_y, width, height, &copied)) return copied;
    return TransparentBlt(dc_, x, y, width, height, source.dc_, source_x, source_y, width, height,
                          source.key_) != FALSE;
  }
  return BitBlt(dc_, x, y, width, height, source.dc_, source_x, source_y, SRCCOPY) != FALSE;
}

// Returns whether the copy was dealt with here, which includes having nothing to draw. *copied is
// set only in that case.
bool KivSurfaceImpGDI::CopyKeyed(const KivSurfaceImpGDI& source, int x, int y, int source_x,
                                 int source_y, int width, int height, bool* copied) {
  // A copy within one surface may overlap itself: GDI orders that one.
  if (!bits_ || !source.bits_ || &source == this || width <= 0 || height <= 0) return false;
  // A source block outside the picture is GDI's case to refuse.
  if (source_x < 0 || source_y < 0 || source_x + width > source.size_.width ||
      source_y + height > source.size_.height) {
    return false;
  }
  // Drawing keeps to the clip a graphic context selected, as GDI's copies do.
  RECT clip;
  const int clip_kind = GetClipBox(dc_, &clip);
  // The loop can honour one rectangle only; a clip of several pieces is left to GDI.
  if (clip_kind == ERROR || clip_kind == COMPLEXREGION) return false;
  *copied = true;
  if (clip_kind == NULLREGION) return true;
  // The target is cut to the block, the clip and the surface. With x 10, width 20 and a clip from
  // 15 to 25, left is 15 and right is 25.
  const int left = std::max({x, static_cast<int>(clip.left), 0});
  const int top = std::max({y, static_cast<int>(clip.top), 0});
  const int right = std::min({x + width, static_cast<int>(clip.right), size_.width});
  const int bottom = std::min({y + height, static_cast<int>(clip.bottom), size_.height});
  if (left >= right || top >= bottom) return true;
  GdiFlush();  // GDI's pending drawing lands before the pixels are touched
  // A DIB pixel holds blue in its low byte, red above green; its top byte is not compared.
  const COLORREF colour = source.key_;
  // A COLORREF has red in its low byte, so red and blue change places: red 255, green 0, blue 128
  // is 0x8000FF there and 0xFF0080 as a pixel.
  const uint32_t key = (GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour);
  for (int row = top; row < bottom; ++row) {
    // What was cut off the target's left and top is skipped in the source too: with left 15, x 10
    // and source_x 0, reading starts at column 5. Rows of 32-bit pixels have no padding, so the
    // width is also the row stride.
    const uint32_t* from = source.bits_ + static_cast<size_t>(source_y + row - y) *
                                              static_cast<size_t>(source.size_.width) +
                           (source_x + left - x);
    uint32_t* to = bits_ + static_cast<size_t>(row) * static_cast<size_t>(size_.width) + left;
    for (int column = 0; column < right - left; ++column) {
      if ((from[column] & 0xFFFFFFu) != key) to[column] = from[column];
    }
  }
  return true;
}

bool KivSurfaceImpGDI::Blit(KivSurfaceImp* source, int x, int y, int source_x, int source_y,
                            int width, int height) {
  // A source of another kind, or null, gives null here and the copy is refused.
  auto* from = dynamic_cast<KivSurfaceImpGDI*>(source);
  return from && Copy(*from, x, y, source_x, source_y, width, height);
}

bool KivSurfaceImpGDI::TileHorizontal(KivSurfaceImp* source, int x, int y, int source_x,
                                      int source_y, int length, int piece_width, int height) {
  return Tile(source, x, y, source_x, source_y, length, piece_width, height, true);
}

bool KivSurfaceImpGDI::TileVertical(KivSurfaceImp* source, int x, int y, int source_x,
                                    int source_y, int length, int piece_height, int width) {
  return Tile(source, x, y, source_x, source_y, length, piece_height, width, false);
}

// One copy per piece; the last piece is cut to the length, so a tiled run never draws past the
// area it was clipped to.
bool KivSurfaceImpGDI::Tile(KivSurfaceImp* source, int x, int y, int source_x, int source_y,
                            int length, int piece, int across, bool horizontal) {
  auto* from = dynamic_cast<KivSurfaceImpGDI*>(source);
  // A piece of zero would never advance the loop below.
  if (!from || piece <= 0) return false;
  bool result = true;
  for (int offset = 0; offset < length; offset += piece) {
    // Length 25 with pieces of 10 gives parts of 10, 10 and 5, each read from the same source
    // position.
    const int part = piece < length - offset ? piece : length - offset;
    result = horizontal ? Copy(*from, x + offset, y, source_x, source_y, part, across)
                        : Copy(*from, x, y + offset, source_x, source_y, across, part);
  }
  return result;
}

HDC KivSurfaceImpGDI::GetDC() {
  if (!dc_) return nullptr;
  // A second user would disturb the first one's clip and pen. Copy uses dc_ without asking here,
  // so blocks can still be drawn while the context is lent out.
  if (!dc_free_) {
    kiv_trace(__FILE__, __LINE__, "Trying to get a second DC on the surface\n");
    return nullptr;
  }
  dc_free_ = false;
  return dc_;
}

// Only the loan ends: the device context lives on with its bitmap until Free.
void KivSurfaceImpGDI::ReleaseDC(HDC) { dc_free_ = true; }
