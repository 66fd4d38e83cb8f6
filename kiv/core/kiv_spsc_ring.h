#pragma once
// A fixed-capacity ring of values between exactly one writing thread and exactly one reading
// thread, without locks, waits or allocation after construction: the audio thread hands a
// stream of samples to a worker through it. Both sides count the values they ever moved, so a
// position in the stream is a plain 64-bit number that never wraps in practice.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

template <class T>
class KivSpscRing {
  static_assert(std::is_trivially_copyable<T>::value, "values are copied by value");

 public:
  // Room for `capacity` values, rounded up to a power of two; no room at all (every write
  // refused) when out of memory.
  explicit KivSpscRing(size_t capacity) {
    size_t size = 1;
    while (size < capacity) size <<= 1;
    values_.reset(new (std::nothrow) T[size]);
    capacity_ = values_ ? size : 0;
  }
  KivSpscRing(const KivSpscRing&) = delete;
  KivSpscRing& operator=(const KivSpscRing&) = delete;

  size_t GetCapacity() const { return capacity_; }

  // Writer: how many values fit now.
  size_t WritableCount() const {
    return capacity_ - static_cast<size_t>(written_.load(std::memory_order_relaxed) -
                                           read_.load(std::memory_order_acquire));
  }

  // Writer: appends as many of the values as fit and answers how many.
  size_t Write(const T* values, size_t count) {
    const uint64_t at = written_.load(std::memory_order_relaxed);
    count = std::min(count, WritableCount());
    if (count > 0) Store(values, count, at);
    written_.store(at + count, std::memory_order_release);
    return count;
  }

  // Reader: how many values wait.
  size_t ReadableCount() const {
    return static_cast<size_t>(written_.load(std::memory_order_acquire) -
                               read_.load(std::memory_order_relaxed));
  }

  // Reader: takes up to `count` of the oldest values and answers how many.
  size_t Read(T* values, size_t count) {
    const uint64_t at = read_.load(std::memory_order_relaxed);
    count = std::min(count, ReadableCount());
    if (count > 0) Load(values, count, at);
    read_.store(at + count, std::memory_order_release);
    return count;
  }

  // Values written and read since construction (either thread).
  uint64_t WrittenTotal() const { return written_.load(std::memory_order_acquire); }
  uint64_t ReadTotal() const { return read_.load(std::memory_order_acquire); }

 private:
  // Both copy from stream position `at` in at most two runs.
  void Store(const T* values, size_t count, uint64_t at) {
    const size_t start = static_cast<size_t>(at & (capacity_ - 1));
    const size_t first = std::min(count, capacity_ - start);
    std::copy(values, values + first, values_.get() + start);
    std::copy(values + first, values + count, values_.get());
  }
  void Load(T* values, size_t count, uint64_t at) const {
    const size_t start = static_cast<size_t>(at & (capacity_ - 1));
    const size_t first = std::min(count, capacity_ - start);
    std::copy(values_.get() + start, values_.get() + start + first, values);
    std::copy(values_.get(), values_.get() + (count - first), values + first);
  }

  std::unique_ptr<T[]> values_;
  size_t capacity_ = 0;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint64_t> read_{0};
};
