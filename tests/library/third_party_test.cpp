// The Windows build compiles expat and SQLite itself, from Debian's source packages with the
// distribution's patches applied (set-up); each library shows one of those fixes. The native
// build uses Debian's own packages.

#include <gtest/gtest.h>
#include <sqlite3.h>

#ifdef _WIN32
#include <expat.h>
#endif

namespace {

// A query with more aggregate terms than the column limit is refused at once (without the fix
// the terms overflow a 16-bit counter in long queries).
TEST(ThirdPartyLibraries, SqliteRefusesMoreAggregateTermsThanColumns) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (a, b, c, d);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_limit(db, SQLITE_LIMIT_COLUMN, 2);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT max(a) + max(b) + max(c) + max(d) FROM t;", -1,
                               &statement, nullptr),
            SQLITE_ERROR);
  EXPECT_STREQ(sqlite3_errmsg(db), "more than 2 aggregate terms");
  sqlite3_finalize(statement);
  sqlite3_close(db);
}

#ifdef _WIN32
// The fix for huge tokens: expat no longer parses an unfinished token again each time a little
// more of it arrives.
TEST(ThirdPartyLibraries, ExpatDefersParsingAnUnfinishedToken) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  ASSERT_NE(parser, nullptr);
  EXPECT_EQ(XML_SetReparseDeferralEnabled(parser, XML_TRUE), XML_TRUE);
  XML_ParserFree(parser);
}
#endif

}  // namespace
