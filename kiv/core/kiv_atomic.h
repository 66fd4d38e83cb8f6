#pragma once
// Interlocked arithmetic on 32-bit counters and pointer-sized words, sequentially consistent.

#include <atomic>
#include <cstdint>

// Returns the value before the increment or decrement.
inline int32_t kiv_atomic_fetch_inc(std::atomic<int32_t>* address) { return address->fetch_add(1); }
inline int32_t kiv_atomic_fetch_dec(std::atomic<int32_t>* address) { return address->fetch_sub(1); }

// Replaces the value with the desired one only when it still holds the expected one; true when
// it did.
template <class T>
inline bool kiv_atomic_cas(T expected, T desired, std::atomic<T>* address) {
  return address->compare_exchange_strong(expected, desired);
}
