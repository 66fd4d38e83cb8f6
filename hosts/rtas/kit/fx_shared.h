#pragma once
// What the kit shares between every plug-in instance of the process: the host's current buffer
// size and the instances that follow it. The host's side tells the size (before it creates
// instances, and again whenever it changes); each instance reads it when it is made and hears of
// every change afterwards.
//
// Listeners are called on the thread that tells the new size, one after the other, while the
// list is held: an instance that removes itself waits for a call in progress, so no listener is
// called after its removal returned.

#include <cstdint>
#include <mutex>
#include <vector>

class FxSharedListener {
 public:
  virtual void BufferSizeChanged(int32_t frames) = 0;

 protected:
  ~FxSharedListener() = default;
};

class FxShared {
 public:
  // The largest buffer a host may announce; anything else (0, negative, larger) is refused.
  static constexpr int32_t kMaxBufferSize = 1 << 20;

  FxShared() = default;
  virtual ~FxShared() = default;
  FxShared(const FxShared&) = delete;
  FxShared& operator=(const FxShared&) = delete;

  // The host's current buffer size in frames; 0 until the host has told one.
  virtual int32_t GetCurrentBufferSize();
  // The host's side tells a new size; every listener hears it when it differs from the current
  // one. False (nothing changes) for a size out of range.
  virtual bool SetCurrentBufferSize(int32_t frames);

  void AddListener(FxSharedListener* listener);
  void RemoveListener(FxSharedListener* listener);

 private:
  std::mutex mutex_;
  int32_t buffer_size_ = 0;
  std::vector<FxSharedListener*> listeners_;
};

// The one shared object of the loaded plug-in file.
FxShared& fx_shared();
