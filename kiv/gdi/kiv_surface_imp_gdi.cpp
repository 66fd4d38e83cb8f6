#include "kiv/gdi/kiv_surface_imp_gdi.h"

#include <new>
#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_registry.h"
#include "kiv/services/kiv_resources_win32.h"

KivSurfaceImp* kiv_new_surface_imp() { return new (std::nothrow) KivSurfaceImpGDI; }

KivSurfaceImpGDI::~KivSurfaceImpGDI() { Free(); }

bool KivSurfaceImpGDI::Select(HBITMAP bitmap) {
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  dc_ = CreateCompatibleDC(display);
  if (display) DeleteDC(display);
  if (!dc_) {
    kiv_error_text(nullptr, "kiv_surface_imp_gdi", __LINE__, "GDI cant create DC\n");
    return false;
  }
  bitmap_ = bitmap;
  old_bitmap_ = SelectObject(dc_, bitmap_);
  dc_free_ = true;
  return true;
}

bool KivSurfaceImpGDI::Create(const KivSize& size) {
  Free();
  HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  if (!display) {
    kiv_error_text(nullptr, "kiv_surface_imp_gdi", __LINE__, "GDI cant create DC\n");
    return false;
  }
  HBITMAP bitmap = CreateCompatibleBitmap(display, size.width, size.height);
  DeleteDC(display);
  if (!bitmap) return false;
  if (!Select(bitmap)) {
    DeleteObject(bitmap);
    return false;
  }
  transparency_ = 0;
  key_ = 0;
  return true;
}

bool KivSurfaceImpGDI::Load(KivSize* size, const char* file_name, const KivColour* key) {
  Free();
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
  if (GetObjectA(bitmap, sizeof info, &info) == 0 || !Select(bitmap)) {
    DeleteObject(bitmap);
    bitmap_ = nullptr;
    return false;
  }
  size->Set(info.bmWidth, info.bmHeight);
  transparency_ = key ? 1 : 0;
  key_ = key ? key->ToColorRef() : 0;
  return true;
}

void KivSurfaceImpGDI::Free() {
  if (dc_) {
    SelectObject(dc_, old_bitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  bitmap_ = nullptr;
  old_bitmap_ = nullptr;
  dc_ = nullptr;
  dc_free_ = true;
}

bool KivSurfaceImpGDI::Copy(const KivSurfaceImpGDI& source, int x, int y, int source_x,
                            int source_y, int width, int height) {
  if (!dc_ || !source.dc_) return false;
  if (source.transparency_ == 1) {
    return TransparentBlt(dc_, x, y, width, height, source.dc_, source_x, source_y, width, height,
                          source.key_) != FALSE;
  }
  return BitBlt(dc_, x, y, width, height, source.dc_, source_x, source_y, SRCCOPY) != FALSE;
}

bool KivSurfaceImpGDI::Blit(KivSurfaceImp* source, int x, int y, int source_x, int source_y,
                            int width, int height) {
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
  if (!from || piece <= 0) return false;
  bool result = true;
  for (int offset = 0; offset < length; offset += piece) {
    const int part = piece < length - offset ? piece : length - offset;
    result = horizontal ? Copy(*from, x + offset, y, source_x, source_y, part, across)
                        : Copy(*from, x, y + offset, source_x, source_y, across, part);
  }
  return result;
}

HDC KivSurfaceImpGDI::GetDC() {
  if (!dc_) return nullptr;
  if (!dc_free_) {
    kiv_trace(__FILE__, __LINE__, "Trying to get a second DC on the surface\n");
    return nullptr;
  }
  dc_free_ = false;
  return dc_;
}

void KivSurfaceImpGDI::ReleaseDC(HDC) { dc_free_ = true; }
