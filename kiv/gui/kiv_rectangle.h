/*
 * Provides points, sizes and rectangles as plain values that start at zero and are compared member
 * by member. A point and a size combine into a rectangle, and converting one into the other has to
 * be spelled out. Nothing here enforces ordered edges; callers test for that, and Intersect
 * reports it.
 */
#pragma once
// The toolkit's integer geometry. Rectangles have the layout of a Windows RECT and exclusive
// right and bottom edges.

#include <cstdint>

#ifdef _WIN32
// Declared by its tag so that this header does not pull in windows.h; RECT is a typedef of it.
struct tagRECT;
#endif

struct KivPoint {
  int32_t x = 0;
  int32_t y = 0;

  KivPoint() = default;
  KivPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
  // Only declared here because KivSize is still incomplete; the body follows once that type is
  // defined.
  explicit KivPoint(const struct KivSize& size);

  void Set(int32_t x_, int32_t y_) { x = x_, y = y_; }
  void Assign(const KivPoint& other) { *this = other; }
  bool operator!=(const KivPoint& other) const { return x != other.x || y != other.y; }
  bool operator==(const KivPoint& other) const { return !(*this != other); }
};

struct KivSize {
  int32_t width = 0;
  int32_t height = 0;

  KivSize() = default;
  KivSize(int32_t width_, int32_t height_) : width(width_), height(height_) {}
  explicit KivSize(const KivPoint& point) : width(point.x), height(point.y) {}

  void Set(int32_t width_, int32_t height_) { width = width_, height = height_; }
  void Assign(const KivSize& other) { *this = other; }
  bool operator!=(const KivSize& other) const {
    return width != other.width || height != other.height;
  }
  bool operator==(const KivSize& other) const { return !(*this != other); }
};

inline KivPoint::KivPoint(const KivSize& size) : x(size.width), y(size.height) {}

// Plain 32-bit sums with no overflow check, so coordinates must stay well inside the range.
inline KivPoint operator+(const KivPoint& a, const KivPoint& b) {
  return KivPoint(a.x + b.x, a.y + b.y);
}
inline KivPoint operator-(const KivPoint& a, const KivPoint& b) {
  return KivPoint(a.x - b.x, a.y - b.y);
}

struct KivRectangle {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  KivRectangle() = default;
  KivRectangle(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
      : left(left_), top(top_), right(right_), bottom(bottom_) {}
  // Right and bottom lie one past the last pixel: point (10, 20) with size (30, 40) gives 10, 20,
  // 40, 60, and Width returns 30 again.
  KivRectangle(const KivPoint& point, const KivSize& size)
      : left(point.x), top(point.y), right(point.x + size.width), bottom(point.y + size.height) {}
#ifdef _WIN32
  explicit KivRectangle(const tagRECT& rect);
  void ToRECT(tagRECT* rect) const;
#endif

  void Set(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_) {
    left = left_, top = top_, right = right_, bottom = bottom_;
  }
  void SetPointSize(const KivPoint& point, const KivSize& size) {
    *this = KivRectangle(point, size);
  }
  void Assign(const KivRectangle& other) { *this = other; }
  void CopyTo(KivRectangle* out) const { *out = *this; }

  // Negative when the edges are reversed.
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsOrdered() const { return left <= right && top <= bottom; }
  // Tests for exactly zero: 10..5 has width -5 and is not empty, so IsOrdered is needed to catch
  // it.
  bool IsEmpty() const { return Width() == 0 || Height() == 0; }

  bool operator==(const KivRectangle& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const KivRectangle& o) const { return !(*this == o); }

  // True when the two overlap; the overlap (or an all-zero rectangle) goes to out when given.
  bool Intersect(const KivRectangle& other, KivRectangle* out) const;
};
