#pragma once
// The toolkit's growable array of plain items (usually pointers, which it does not own): one
// malloc block with room for 10 items at first, growing by 10, never shrinking.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

template <class T>
class KivArray {
  static_assert(std::is_trivially_copyable<T>::value, "KivArray moves its items with memmove");

 public:
  static constexpr int32_t kGrowth = 10;

  KivArray() = default;
  KivArray(const KivArray&) = delete;
  KivArray& operator=(const KivArray&) = delete;
  virtual ~KivArray() { std::free(items_); }

  int32_t GetCount() const { return count_; }
  int32_t GetCapacity() const { return capacity_; }

  // Appends the item; returns its index, or -1 when no memory could be had.
  int32_t Add(const T& item) {
    if (!Reserve(count_ + 1)) return -1;
    items_[count_] = item;
    return count_++;
  }

  // Inserts the item at index 0; false when no memory could be had.
  bool Prepend(const T& item) {
    if (!Reserve(count_ + 1)) return false;
    std::memmove(static_cast<void*>(items_ + 1), items_, sizeof(T) * count_);
    items_[0] = item;
    ++count_;
    return true;
  }

  // The item at the index; a value-initialised item (null for pointers) outside 0..count-1.
  T GetAt(int32_t index) const {
    if (index < 0 || index >= count_) return T{};
    return items_[index];
  }

  T& operator[](int32_t index) { return items_[index]; }
  const T& operator[](int32_t index) const { return items_[index]; }

  // Removes the item at the index and closes the gap; false when there is no such item.
  bool RemoveAt(int32_t index) {
    if (index < 0 || index >= count_) return false;
    std::memmove(static_cast<void*>(items_ + index), items_ + index + 1,
                 sizeof(T) * (count_ - index - 1));
    --count_;
    items_[count_] = T{};
    return true;
  }

  // Removes the first item equal to the given one; false when there is none.
  bool Remove(const T& item) { return RemoveAt(IndexOf(item)); }

  int32_t IndexOf(const T& item) const {
    for (int32_t i = 0; i < count_; ++i) {
      if (items_[i] == item) return i;
    }
    return -1;
  }

  void RemoveAll() {
    if (count_ > 0) std::memset(static_cast<void*>(items_), 0, sizeof(T) * count_);
    count_ = 0;
  }

 private:
  bool Reserve(int32_t needed) {
    if (needed <= capacity_) return true;
    const int32_t capacity = capacity_ + kGrowth;
    void* grown = std::realloc(items_, sizeof(T) * capacity);
    if (!grown) return false;
    items_ = static_cast<T*>(grown);
    std::memset(static_cast<void*>(items_ + capacity_), 0, sizeof(T) * kGrowth);
    capacity_ = capacity;
    return true;
  }

  T* items_ = nullptr;
  int32_t count_ = 0;
  int32_t capacity_ = 0;
};
