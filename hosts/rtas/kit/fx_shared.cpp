/*
 * Keeps the host's buffer size and its listeners under one mutex, which stays locked while the
 * listeners are called. A listener must not call back into this object from BufferSizeChanged,
 * because the mutex is not recursive.
 */
#include "hosts/rtas/kit/fx_shared.h"

#include <algorithm>

int32_t FxShared::GetCurrentBufferSize() {
  std::lock_guard<std::mutex> lock(mutex_);
  return buffer_size_;
}

bool FxShared::SetCurrentBufferSize(int32_t frames) {
  if (frames <= 0 || frames > kMaxBufferSize) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (frames == buffer_size_) return true;
  buffer_size_ = frames;
  for (FxSharedListener* listener : listeners_) listener->BufferSizeChanged(frames);
  return true;
}

// Adding the same listener twice keeps one entry. The current size is not told here, so the
// listener has to read it itself.
void FxShared::AddListener(FxSharedListener* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
    listeners_.push_back(listener);
  }
}

void FxShared::RemoveListener(FxSharedListener* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

FxShared& fx_shared() {
  static FxShared shared;
  return shared;
}
