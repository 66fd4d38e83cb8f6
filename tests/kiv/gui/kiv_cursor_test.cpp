/*
 * Loads cursors by number and sets them, checking that an unknown number fails without disturbing
 * the cursor already held.
 */
#include "kiv/gui/kiv_cursor.h"

#include <gtest/gtest.h>

namespace {

TEST(KivCursor, LoadsSystemCursors) {
  KivCursor cursor;
  for (int number : {0, 1, 2, 3, 4, 5, 6, 12}) {
    EXPECT_TRUE(cursor.Load(number)) << number;
    EXPECT_FALSE(cursor.IsOwned());
    EXPECT_TRUE(kiv_set_cursor(&cursor));
  }
}

TEST(KivCursor, UnknownNumberLeavesTheCursorUnchanged) {
  KivCursor cursor;
  ASSERT_TRUE(cursor.Load(2));
  void* handle = cursor.GetHandle();
  EXPECT_FALSE(cursor.Load(13));
  EXPECT_EQ(cursor.GetHandle(), handle);
  // After Free there is nothing left to set, so the call reports false, as it does for a null
  // pointer.
  cursor.Free();
  EXPECT_FALSE(kiv_set_cursor(&cursor));
  EXPECT_FALSE(kiv_set_cursor(nullptr));
}

}  // namespace
