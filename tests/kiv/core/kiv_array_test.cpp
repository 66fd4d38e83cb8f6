/*
 * Checks the array through its return values and counts: order after adding and removing, refused
 * indices, and capacity against count.
 */
#include "kiv/core/kiv_array.h"

#include <gtest/gtest.h>

namespace {

TEST(KivArray, AddPrependRemove) {
  int a = 1, b = 2, c = 3;
  KivArray<int*> array;
  EXPECT_EQ(array.Add(&a), 0);
  EXPECT_EQ(array.Add(&b), 1);
  EXPECT_TRUE(array.Prepend(&c));
  // The order is now c, a, b: prepending moved both earlier entries up one place.
  EXPECT_EQ(array.GetAt(0), &c);
  EXPECT_EQ(array.GetAt(2), &b);
  EXPECT_EQ(array.GetAt(3), nullptr);
  EXPECT_EQ(array.GetAt(-1), nullptr);

  EXPECT_TRUE(array.Remove(&a));
  EXPECT_FALSE(array.Remove(&a));
  EXPECT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetAt(1), &b);
  EXPECT_EQ(array[2], nullptr) << "the freed last place is cleared";
  // Two entries remain, so index 2 equals the count and is refused.
  EXPECT_FALSE(array.RemoveAt(2));
  EXPECT_TRUE(array.RemoveAt(0));
  EXPECT_EQ(array.GetAt(0), &b);
}

TEST(KivArray, GrowsByTenAndNeverShrinks) {
  KivArray<int> array;
  for (int i = 0; i < 10; ++i) array.Add(i);
  EXPECT_EQ(array.GetCapacity(), 10);
  // Ten entries exactly fill the first block; the eleventh forces the growth.
  array.Add(10);
  EXPECT_EQ(array.GetCapacity(), 20);
  while (array.GetCount() > 0) array.RemoveAt(0);
  EXPECT_EQ(array.GetCapacity(), 20);
}

}  // namespace
