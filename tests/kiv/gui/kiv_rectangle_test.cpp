/*
 * Checks the integer geometry of points, sizes and rectangles: intersection, construction from a
 * corner and a size, and conversion to and from the Windows RECT.
 */
#include "kiv/gui/kiv_rectangle.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

TEST(KivRectangle, Intersect) {
  const struct {
    KivRectangle a, b;
    bool overlap;
    KivRectangle out;
  } cases[] = {
      {{0, 0, 10, 10}, {10, 0, 20, 10}, false, {0, 0, 0, 0}},  // touching edges
      {{0, 0, 10, 10}, {5, 5, 5, 20}, false, {0, 0, 0, 0}},    // zero width
      {{0, 0, 10, 10}, {-5, 2, 3, 30}, true, {0, 2, 3, 10}},
      {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {2, 2, 4, 4}},      // inside
      {{10, 0, 0, 10}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},   // not ordered: goes on
  };
  for (const auto& c : cases) {
    // Starts with nonzero values, so a miss must actively clear the output. For the overlapping
    // case with -5, the larger left and top and the smaller right and bottom give 0, 2, 3, 10.
    KivRectangle out(9, 9, 9, 9);
    EXPECT_EQ(c.a.Intersect(c.b, &out), c.overlap);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(c.a.Intersect(c.b, nullptr), c.overlap);
  }
}

TEST(KivRectangle, Construction) {
  // Right and bottom lie one past the content: 3 + 10 = 13 and 4 + 20 = 24.
  KivRectangle r(KivPoint(3, 4), KivSize(10, 20));
  EXPECT_EQ(r, KivRectangle(3, 4, 13, 24));
  EXPECT_EQ(r.Width(), 10);
  EXPECT_EQ(r.Height(), 20);
  EXPECT_TRUE(KivPoint(1, 2) != KivPoint(1, 3));
  EXPECT_FALSE(KivPoint(1, 2) != KivPoint(1, 2));
  EXPECT_EQ(KivPoint(KivSize(5, 6)), KivPoint(5, 6));
#ifdef _WIN32
  RECT native;
  r.ToRECT(&native);
  EXPECT_EQ(KivRectangle(native), r);
  static_assert(sizeof(KivRectangle) == sizeof(RECT), "RECT layout");
#endif
}

}  // namespace
