/*
 * Keeps a surface's size, viewport and key colour and passes the pixel work to an implementation
 * object that it owns. Blit and the tiling calls take positions relative to the two viewports,
 * clip them there and only then add the viewports' offsets. With a source given, a call that has
 * nothing left to draw therefore succeeds without reaching the implementation. When there is no
 * implementation, creating, loading and visible drawing return false.
 */
#include "kiv/gui/kiv_surface.h"

#include <algorithm>

#include "kiv/core/kiv_diagnostics.h"

namespace {
constexpr size_t kMaxFileName = 255;
}

KivSurface::KivSurface() : imp_(kiv_new_surface_imp()) {}

KivSurface::KivSurface(KivSurfaceImp* imp) : imp_(imp) {}

// KivSurface::Free leaves the implementation object in place, so that object's Free can run there
// and once more here; an implementation has to bear the repeated call.
KivSurface::~KivSurface() {
  if (imp_) imp_->Free();
  delete imp_;
}

bool KivSurface::Create(const KivSize& size) {
  if (size.width <= 0 || size.height <= 0) {
    kiv_error_text(nullptr, "kiv_surface_win", __LINE__, kiv_text::kSurfaceCreation);
    return false;
  }
  size_ = size;
  viewport_.Set(0, 0, size.width, size.height);
  return imp_ && imp_->Create(size);
}

bool KivSurface::Load(const char* name, const KivColour* key) {
  if (!imp_ || !name) return false;
  file_name_ = std::string(name) + ".bmp";
  if (file_name_.size() > kMaxFileName) file_name_.resize(kMaxFileName);
  KivSize size;
  // Size, viewport and key colour change only after the bitmap has loaded, so a failed load keeps
  // the earlier ones. The file name is already the new one by then.
  if (!imp_->Load(&size, file_name_.c_str(), key)) return false;
  size_ = size;
  viewport_.Set(0, 0, size.width, size.height);
  key_colour_ = key ? *key : KivColour();
  return true;
}

void KivSurface::Free() {
  if (imp_) imp_->Free();
  key_colour_ = KivColour();
  size_ = KivSize();
}

bool KivSurface::Blit(KivSurface* source, int x, int y, int source_x, int source_y, int width,
                      int height) {
  if (!source) return false;
  if (width <= 0 || height <= 0) return true;
  const KivRectangle& from = source->viewport_;
  // Adjusts source start, length and destination start together, in place. The limits are the
  // viewports' sizes, not their edges, because both positions still count from the viewport's
  // corner.
  if (!kiv_clip_span(&source_x, &width, &x, viewport_.Width(), from.Width())) return true;
  if (!kiv_clip_span(&source_y, &height, &y, viewport_.Height(), from.Height())) return true;
  if (!imp_ || !source->imp_) return false;
  return imp_->Blit(source->imp_, x + viewport_.left, y + viewport_.top, source_x + from.left,
                    source_y + from.top, width, height);
}

namespace {
// Clips a tiled run along its own axis: the start is raised to 0 and the end cut at the limit.
bool ClipRun(int* position, int* length, int limit) {
  // Position -5, length 20 and limit 12 become position 0 and length 15, and the cut at the limit
  // then leaves 12.
  if (*position < 0) {
    *length += *position;
    *position = 0;
  }
  *length = std::min(*length, limit - *position);
  return *length > 0;
}
}  // namespace

bool KivSurface::TileHorizontal(KivSurface* source, int x, int y, int source_x, int source_y,
                                int length, int piece_width, int height) {
  return Tile(source, x, y, source_x, source_y, length, piece_width, height, true);
}

bool KivSurface::TileVertical(KivSurface* source, int x, int y, int source_x, int source_y,
                              int length, int piece_height, int width) {
  return Tile(source, x, y, source_x, source_y, length, piece_height, width, false);
}

// Across the run the pieces are clipped as a blit; along it the run starts at 0 at the earliest
// and ends at the viewport's edge.
bool KivSurface::Tile(KivSurface* source, int x, int y, int source_x, int source_y, int length,
                      int piece, int across, bool horizontal) {
  if (!source) return false;
  if (length <= 0 || piece <= 0 || across <= 0) return true;
  const KivRectangle& from = source->viewport_;
  // These references name the by-value parameters, so whatever the clipping changes through them
  // is already in x, y and the source position passed on below.
  int& along_position = horizontal ? x : y;
  int& across_position = horizontal ? y : x;
  int& across_source = horizontal ? source_y : source_x;
  if (!kiv_clip_span(&across_source, &across, &across_position,
                     horizontal ? viewport_.Height() : viewport_.Width(),
                     horizontal ? from.Height() : from.Width())) {
    return true;
  }
  if (!ClipRun(&along_position, &length, horizontal ? viewport_.Width() : viewport_.Height())) {
    return true;
  }
  if (!imp_ || !source->imp_) return false;
  x += viewport_.left;
  y += viewport_.top;
  source_x += from.left;
  source_y += from.top;
  return horizontal
             ? imp_->TileHorizontal(source->imp_, x, y, source_x, source_y, length, piece, across)
             : imp_->TileVertical(source->imp_, x, y, source_x, source_y, length, piece, across);
}

void KivSurface::OnDisplayChange() {
  if (imp_) imp_->OnDisplayChange();
}

// A length of 0 or less that needs no adjusting would come back as true, so Blit and Tile rule
// such lengths out beforehand. On false the values may be partly adjusted and are not to be used.
bool kiv_clip_span(int* source, int* length, int* destination, int destination_limit,
                   int source_limit) {
  if (*destination < 0 || *source < 0) {
    // The lower position sets the shift, so both end at 0 or above and still match pixel for
    // pixel. Source 3, destination -5 and length 20 become 8, 0 and 15.
    const int m = std::min(*destination, *source);
    *length += m;
    *destination -= m;
    *source -= m;
    if (*length <= 0) return false;
  }
  // One cut by the larger excess satisfies both limits. Continuing with a destination limit of 10
  // and a source limit of 20, the excesses are 5 and 3, and the length drops from 15 to 10.
  const int past_destination = *destination + *length - destination_limit;
  const int past_source = *source + *length - source_limit;
  if (past_destination > 0 || past_source > 0) {
    *length -= std::max(past_destination, past_source);
    if (*length <= 0) return false;
  }
  return true;
}
