/*
 * Runs a library connection against a real database file in a temporary folder and checks both
 * what callers get back and what the file holds afterwards. Values go in as quoted SQL text or as
 * bound values, and rows come out through a callback whose answer decides whether the query
 * continues. The later tests concern failure: engine errors, files refused at open, and units of
 * work that nest, roll back or are refused at commit. Several open a second connection to the same
 * path, since locks and stored results only show from outside the first.
 */
#include "library/kiv_db.h"

#include <gtest/gtest.h>

#include <fstream>
#include <type_traits>

#include "tests/library/library_test_support.h"

namespace {

class KivDbTest : public ::testing::Test {
 protected:
  TempFolder folder;
  // Built from the folder, so it must stay declared after it: members are initialised in
  // declaration order.
  std::string path = folder.File("test.qdb");
};

TEST_F(KivDbTest, QuotedTextIsDoubledAndSurvivesAWriteAndARead) {
  EXPECT_EQ(kiv_db_quote_text("It's"), "'It''s'");
  KivDb db(path);
  db.Exec("CREATE TABLE t (v TEXT);");
  // Here the quoting does the work: the statement reads VALUES ('It''s') and stores It's. The
  // bound value in the next statement skips quoting, so its two adjacent quotes must come back as
  // two.
  db.Exec(("INSERT INTO t (v) VALUES (" + kiv_db_quote_text("It's") + ");").c_str());
  db.Execute("INSERT INTO t (v) VALUES (?);", {KivDbValue::Text("It's '' \"x\"")});
  EXPECT_EQ(query_column(db, "SELECT v FROM t;"), "It's|It's '' \"x\"");
}

TEST_F(KivDbTest, BooleansReadFromTheirFirstCharacter) {
  struct Case {
    const char* text;
    bool expected;
  } cases[] = {{"T", true}, {"t", true}, {"Y", true},  {"y", true},  {"1", true},
               {"F", false}, {"0", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    // Starts at the opposite of the expected answer, so a Parse that leaves the value untouched
    // fails, also for empty and NULL text.
    bool value = !c.expected;
    KivDbCodec<bool>::Parse(c.text, &value);
    EXPECT_EQ(value, c.expected) << (c.text ? c.text : "NULL");
  }
  EXPECT_EQ(KivDbCodec<bool>::Literal(true), "'T'");
  // False is stored as NULL, not as 'F'. It still reads back as false because Parse takes a null
  // pointer for false.
  EXPECT_EQ(KivDbCodec<bool>::Literal(false), "NULL");
  EXPECT_EQ(KivDbCodec<bool>::Bind(false).GetKind(), KivDbValue::Kind::Null);
}

TEST_F(KivDbTest, DatesAreStoredAsUtcAndHeldAsLocalTime) {
  // Must come before the first parse: the hours expected below hold only in this time zone.
  use_central_european_time();
  const std::tm local = kiv_parse_iso_date("2003-05-07T02:00:00Z");
  // std::tm counts years from 1900 and months from 0, so 103 is 2003 and the 4 below is May.
  EXPECT_EQ(local.tm_year, 103);
  EXPECT_EQ(local.tm_mon, 4);
  EXPECT_EQ(local.tm_mday, 7);
  EXPECT_EQ(local.tm_hour, 4);  // summer time, two hours ahead of UTC
  EXPECT_EQ(local.tm_min, 0);
  EXPECT_EQ(kiv_format_iso_date(local), "2003-05-07T02:00:00Z");
  EXPECT_EQ(KivDbCodec<std::tm>::Literal(local), "'2003-05-07T02:00:00Z'");

  // Winter time is one hour ahead, so 23:30 on the 19th becomes 00:30 on the 20th. Formatting has
  // to carry the day back as well as the hour.
  const std::tm winter = kiv_parse_iso_date("2006-02-19T23:30:00Z");
  EXPECT_EQ(winter.tm_mday, 20);
  EXPECT_EQ(winter.tm_hour, 0);
  EXPECT_EQ(kiv_format_iso_date(winter), "2006-02-19T23:30:00Z");
}

TEST_F(KivDbTest, MissingOrMalformedDatesAreTheNoDateRecord) {
  // A date without a time of day counts as malformed too. The cast gives the list one element
  // type, which nullptr beside string literals would not.
  for (const char* text : {static_cast<const char*>(nullptr), "", "2003-05-07", "garbage"}) {
    EXPECT_TRUE(kiv_is_no_date(kiv_parse_iso_date(text))) << (text ? text : "NULL");
  }
  EXPECT_EQ(KivDbCodec<std::tm>::Literal(kiv_no_date()), "NULL");
  EXPECT_EQ(KivDbCodec<std::tm>::Bind(kiv_no_date()).GetKind(), KivDbValue::Kind::Null);
}

TEST_F(KivDbTest, TableExistsAnswersWithoutDisturbingTheConnection) {
  KivDb db(path);
  EXPECT_FALSE(db.TableExists("Missing"));
  db.Exec("CREATE TABLE Present (v INTEGER);");
  EXPECT_TRUE(db.TableExists("Present"));
  // The argument is matched as a whole name. The check after it would fail if the part behind the
  // semicolon had run as SQL.
  EXPECT_FALSE(db.TableExists("Present; DROP TABLE Present"));
  EXPECT_TRUE(db.TableExists("Present"));
}

TEST_F(KivDbTest, ACallbackThatAnswersFalseEndsTheQueryQuietly) {
  KivDb db(path);
  db.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1); INSERT INTO t VALUES (2);");
  struct FirstOnly : KivDbCallback {
    int rows = 0;
    bool OnRow(int, const char* const*, const char* const*) override {
      ++rows;
      return false;
    }
  } first;
  EXPECT_NO_THROW(db.Query("SELECT v FROM t;", {}, first));
  EXPECT_EQ(first.rows, 1);
}

// Statements are kept for reuse: a text can run again inside its own callback, and a query that
// stopped early holds no lock that would keep another instance from writing.
TEST_F(KivDbTest, KeptStatementsRunNestedAndHoldNoLock) {
  KivDb db(path);
  db.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3);");
  // One string serves all the runs, so they ask for the same kept statement and differ only in the
  // bound value.
  const std::string sql = "SELECT v FROM t WHERE v >= ? ORDER BY v;";
  struct Nested : KivDbCallback {
    KivDb& db;
    const std::string& sql;
    std::string seen;
    Nested(KivDb& connection, const std::string& text) : db(connection), sql(text) {}
    bool OnRow(int, const char* const* values, const char* const*) override {
      seen += values[0];
      // True only on the first row, when seen is "1"; afterwards it is "1(23)" or longer, so the
      // nested query runs once. The inner run, bound to 2, collects 23, and the outer one then
      // appends its own rows 2 and 3. An inner run that disturbed the outer statement would lose
      // or repeat those.
      if (seen.size() == 1) {
        struct Inner : KivDbCallback {
          std::string seen;
          bool OnRow(int, const char* const* values, const char* const*) override {
            seen += values[0];
            return true;
          }
        } inner;
        db.Query(sql, {KivDbValue::Integer(2)}, inner);
        seen += "(" + inner.seen + ")";
      }
      return true;
    }
  } outer(db, sql);
  db.Query(sql, {KivDbValue::Integer(1)}, outer);
  EXPECT_EQ(outer.seen, "1(23)23");

  struct First : KivDbCallback {
    bool OnRow(int, const char* const*, const char* const*) override { return false; }
  } first;
  // Stops at the first of three rows, which leaves the statement in mid-result unless Query resets
  // it. With no busy timeout, the other connection's insert would fail at once on a lock still
  // held.
  db.Query(sql, {KivDbValue::Integer(1)}, first);
  KivDb other(path);
  EXPECT_NO_THROW(other.Exec("PRAGMA busy_timeout = 0; INSERT INTO t VALUES (4);"));
  EXPECT_EQ(query_column(db, sql.substr(0, sql.find(" WHERE")) + ";"), "1|2|3|4");

  // A schema change prepares a kept statement again, with its new columns.
  struct Names : KivDbCallback {
    std::string seen;
    // Answers false after one row, so the column names are collected once although the table holds
    // four rows.
    bool OnRow(int argc, const char* const*, const char* const* names) override {
      for (int i = 0; i < argc; ++i) seen += std::string(names[i]) + " ";
      return false;
    }
  } before, after;
  db.Query("SELECT * FROM t;", {}, before);
  db.Exec("ALTER TABLE t ADD COLUMN w TEXT;");
  db.Query("SELECT * FROM t;", {}, after);
  EXPECT_EQ(before.seen, "v ");
  EXPECT_EQ(after.seen, "v w ");
}

TEST_F(KivDbTest, EngineFailuresThrowWithTheEngineCodeAndText) {
  KivDb db(path);
  try {
    db.Exec("SELEKT 1;");
    FAIL() << "no exception";
  } catch (const KivDbException& e) {
    // 1 is SQLite's general error code; the constraint failure further down, from a second row
    // with key 1, gives 19.
    EXPECT_EQ(e.GetCode(), 1);
    EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos);
  }
  db.Exec("CREATE TABLE t (v INTEGER PRIMARY KEY);");
  db.Exec("INSERT INTO t VALUES (1);");
  try {
    db.Execute("INSERT INTO t VALUES (?);", {KivDbValue::Integer(1)});
    FAIL() << "no exception";
  } catch (const KivDbException& e) {
    EXPECT_EQ(e.GetCode(), 19);
  }
}

TEST_F(KivDbTest, FilesThatCannotServeAreRefusedAtOpenAndLeftUntouched) {
  struct Case {
    const char* content;
    const char* says;
  } cases[] = {
      {"** This file contains an SQLite 2.1 database **\x28\x75\xe3\xda", "SQLite 2"},
      {"just some text that is long enough to look like a header of a database file.....",
       "is not a library database"},
  };
  for (const Case& c : cases) {
    {
      // The inner block closes the stream, so the bytes are on disk before they are read back and
      // opened. The padding makes both files longer than a database header, so their content
      // decides, not their size.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << c.content << std::string(1024, '\x01');
    }
    const std::string before = [&] {
      std::ifstream file(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    try {
      KivDb db(path);
      FAIL() << "opened " << c.says;
    } catch (const KivDbException& e) {
      // Both cases share SQLite's cannot-open code, so only the message tells an old-format
      // database from a file that is no database.
      EXPECT_EQ(e.GetCode(), 14);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), before);
  }
}

TEST_F(KivDbTest, AReadOnlyLibraryIsRefusedAtOpen) {
  { KivDb db(path); db.Exec("CREATE TABLE t (v INTEGER);"); }
  std::filesystem::permissions(path, std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // Permission bits do not bind every account, an administrator's for instance. Opening for append
  // tests this without changing the file.
  if (std::ofstream(path, std::ios::app)) GTEST_SKIP() << "this account may write read-only files";
  try {
    KivDb db(path);
    FAIL() << "opened a read-only file";
  } catch (const KivDbException& e) {
    EXPECT_EQ(e.GetCode(), 14);
    EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
  }
}

TEST_F(KivDbTest, ATransactionRollsBackUnlessCommittedAndNestsAsSavepoints) {
  KivDb db(path);
  db.Exec("CREATE TABLE t (v INTEGER UNIQUE);");
  try {
    // Declared inside the try block, so the exception destroys it, and thereby rolls back, before
    // the handler and the checks below run.
    KivDbTransaction outer(db);
    db.Exec("INSERT INTO t VALUES (1);");
    {
      KivDbTransaction inner(db);
      db.Exec("INSERT INTO t VALUES (2);");
      inner.Commit();
    }
    // Breaks the UNIQUE rule, so outer.Commit() is never reached. Row 2 goes as well: the inner
    // commit only handed it to the outer unit.
    db.Exec("INSERT INTO t VALUES (1);");  // fails: the whole unit goes
    outer.Commit();
  } catch (const KivDbException&) {
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(query_column(db, "SELECT count(*) FROM t;"), "0");

  {
    KivDbTransaction outer(db);
    db.Exec("INSERT INTO t VALUES (3);");
    {
      KivDbTransaction inner(db);
      db.Exec("INSERT INTO t VALUES (4);");
    }  // only the inner part rolls back
    outer.Commit();
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(query_column(db, "SELECT v FROM t ORDER BY v;"), "3");
}

// Units of work are the only transactions: the connection has no BEGIN or COMMIT of its own that
// could leave one open.
template <class T, class = void>
struct HasRawTransactions : std::false_type {};
// Chosen only if &T::BeginTransaction can be formed; otherwise substitution fails quietly and the
// primary template answers false. Giving KivDb such a public method would therefore stop the build
// at the assertion below.
template <class T>
struct HasRawTransactions<T, std::void_t<decltype(&T::BeginTransaction)>> : std::true_type {};
static_assert(!HasRawTransactions<KivDb>::value, "transactions go through KivDbTransaction");

// When the engine rolled the whole transaction back on a failure, work begun inside the broken
// unit is refused instead of being stored outside it.
TEST_F(KivDbTest, NoUnitBeginsInsideATransactionTheEngineRolledBack) {
  KivDb db(path);
  db.Exec("CREATE TABLE t (v INTEGER);");
  {
    KivDbTransaction outer(db);
    db.Exec("INSERT INTO t VALUES (1);");
    db.Exec("ROLLBACK;");  // as the engine does after a full disk
    // In SQLite a savepoint opened outside a transaction starts one of its own, so releasing it
    // would store the inner work although the outer unit is lost.
    EXPECT_THROW(KivDbTransaction inner(db), KivDbException);
    EXPECT_THROW(outer.Commit(), KivDbException);
  }
  EXPECT_FALSE(db.InTransaction());
  EXPECT_EQ(query_column(db, "SELECT count(*) FROM t;"), "0");
  KivDbTransaction next(db);
  db.Exec("INSERT INTO t VALUES (2);");
  next.Commit();
  EXPECT_EQ(query_column(db, "SELECT v FROM t;"), "2");
}


// Another instance reading the file refuses the commit that ends the outermost unit: the unit
// fails, and it is rolled back whole, so that the next unit is stored as usual instead of
// running inside a transaction left open.
TEST_F(KivDbTest, AUnitWhoseCommitIsRefusedLeavesNoTransactionOpen) {
  KivDb db(path);
  // The writer must not wait for the lock: the reader runs on the same thread and cannot let go
  // until the callback returns.
  db.Exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1); PRAGMA busy_timeout = 0;");
  KivDb reader(path);
  struct WriteWhileRead : KivDbCallback {
    KivDb& db;
    explicit WriteWhileRead(KivDb& writer) : db(writer) {}
    bool OnRow(int, const char* const*, const char* const*) override {
      // Runs while the reader is in the middle of its SELECT. The insert is still accepted; the
      // commit is what the reader's lock blocks.
      KivDbTransaction unit(db);
      db.Exec("INSERT INTO t VALUES (2);");
      EXPECT_THROW(unit.Commit(), KivDbException);  // the reader holds its lock
      return false;
    }
  } write(db);
  reader.Query("SELECT v FROM t;", {}, write);
  EXPECT_FALSE(db.InTransaction());
  {
    KivDbTransaction unit(db);
    db.Exec("INSERT INTO t VALUES (3);");
    unit.Commit();
  }
  EXPECT_FALSE(db.InTransaction());
  // Read through the other connection, so 3 really reached the file. Had the refused transaction
  // stayed open, 3 would have been nested in it and unseen here; the missing 2 shows that the
  // failed unit was undone.
  EXPECT_EQ(query_column(reader, "SELECT v FROM t;"), "1|3");
}

}  // namespace
