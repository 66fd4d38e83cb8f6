#pragma once
// Off-screen bitmaps: a window's back buffer or a picture loaded from a bitmap resource or file,
// optionally with a transparent key colour. Every blit is clipped in integer arithmetic to both
// surfaces' viewports before it reaches the implementation (GDI in the Windows build).

#include <string>

#include "kiv/gui/kiv_colour.h"
#include "kiv/gui/kiv_rectangle.h"

// What a surface needs of the graphics system. Blit positions reaching it are already clipped
// and in the surfaces' own pixel coordinates.
class KivSurfaceImp {
 public:
  virtual ~KivSurfaceImp() = default;
  virtual bool Create(const KivSize& size) = 0;
  // Loads the named bitmap; fills its size. A key colour (or null) makes it transparent.
  virtual bool Load(KivSize* size, const char* file_name, const KivColour* key) = 0;
  virtual void Free() = 0;
  virtual bool Blit(KivSurfaceImp* source, int x, int y, int source_x, int source_y, int width,
                    int height) = 0;
  // Repeats the piece at (source_x, source_y) along the length, the last piece cut to it.
  virtual bool TileHorizontal(KivSurfaceImp* source, int x, int y, int source_x, int source_y,
                              int length, int piece_width, int height) = 0;
  virtual bool TileVertical(KivSurfaceImp* source, int x, int y, int source_x, int source_y,
                            int length, int piece_height, int width) = 0;
  virtual void OnDisplayChange() = 0;
};

// The platform's implementation (null when it cannot be made or the platform has none).
KivSurfaceImp* kiv_new_surface_imp();

class KivSurface {
 public:
  // With the platform's implementation.
  KivSurface();
  // With the given implementation, which the surface owns (null: none).
  explicit KivSurface(KivSurfaceImp* imp);
  virtual ~KivSurface();
  KivSurface(const KivSurface&) = delete;
  KivSurface& operator=(const KivSurface&) = delete;

  // An empty size is refused with "Surface creation error.\n".
  bool Create(const KivSize& size);
  // Loads "<name>.bmp" from the module's resources, else from the installation's Bitmap folder.
  bool Load(const char* name, const KivColour* key);
  void Free();

  // Copies a width x height block of the source at (source_x, source_y) to (x, y), both relative
  // to the surfaces' viewports and clipped to them. True when nothing is left to draw.
  bool Blit(KivSurface* source, int x, int y, int source_x, int source_y, int width, int height);
  // Repeats the piece_width x height block at (source_x, source_y) from x along the length.
  bool TileHorizontal(KivSurface* source, int x, int y, int source_x, int source_y, int length,
                      int piece_width, int height);
  // Repeats the width x piece_height block at (source_x, source_y) from y along the length.
  bool TileVertical(KivSurface* source, int x, int y, int source_x, int source_y, int length,
                    int piece_height, int width);
  void OnDisplayChange();

  const KivSize& GetSize() const { return size_; }
  const KivRectangle& GetViewport() const { return viewport_; }
  void SetViewport(const KivRectangle& viewport) { viewport_ = viewport; }
  const KivColour& GetKeyColour() const { return key_colour_; }
  const std::string& GetFileName() const { return file_name_; }
  KivSurfaceImp* GetImp() const { return imp_; }

 private:
  bool Tile(KivSurface* source, int x, int y, int source_x, int source_y, int length, int piece,
            int across, bool horizontal);

  KivColour key_colour_;
  KivSize size_;
  KivRectangle viewport_;
  std::string file_name_;
  KivSurfaceImp* imp_;
};

// Clips a span that is copied from a source to a destination: positions below 0 move both
// positions up by the same amount, and the length is cut where either side passes its limit.
// False when nothing is left.
bool kiv_clip_span(int* source, int* length, int* destination, int destination_limit,
                   int source_limit);
