#include "library/kiv_db_typed_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "tests/library/library_test_support.h"
#include "tests/support/scripted_interaction.h"

namespace {

class Item : public KivDbRow {
 public:
  Item(KivDbTable* table, int id) : KivDbRow(table, id) {}
  Item(KivDbTable* table, std::string item_name, int item_count)
      : KivDbRow(table), name(std::move(item_name)), count(item_count) {}

  std::string name;
  int count = 0;
  bool flag = false;
};

TKivDbColumn<Item, std::string> item_name("name", &Item::name);
TKivDbColumn<Item, int> item_count("count", &Item::count);
TKivDbColumn<Item, bool> item_flag("flag", &Item::flag);

class ItemTable : public TKivDbTable<Item> {
 public:
  explicit ItemTable(KivDb* db) : TKivDbTable<Item>(db, "Item", "id") {
    AddColumn(&item_name);
    AddColumn(&item_count);
    AddColumn(&item_flag);
  }
  void OnDeleteRecord(int id) override { deleted_records.push_back(id); }
  std::vector<int> deleted_records;
};

class Recorder : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (auto add = dynamic_cast<const TKivRowAddMsg<Item>*>(&message)) {
      log.push_back("add " + std::to_string(add->GetRow()->GetId()));
    } else if (auto del = dynamic_cast<const TKivRowDeleteMsg<Item>*>(&message)) {
      log.push_back(del->GetRow() ? "delete " + std::to_string(del->GetRow()->GetId())
                                  : std::string("delete null"));
    } else if (auto update = dynamic_cast<const TKivRowUpdateMsg<Item>*>(&message)) {
      std::string names;
      for (const std::string& name : update->GetColumns()) names += " " + name;
      log.push_back("update" + names);
    }
  }
  std::vector<std::string> log;
};

class KivDbTableTest : public ::testing::Test {
 protected:
  KivDbTableTest() {
    db = std::make_unique<KivDb>(folder.File("items.qdb"));
    db->Exec(
        "CREATE TABLE Item (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, count INTEGER, "
        "flag TEXT);");
    table = std::make_unique<ItemTable>(db.get());
    table->Attach(&recorder);
  }

  KivDbRowPtr Add(const std::string& name, int count = 0) {
    return table->Insert(Item(table.get(), name, count));
  }
  int Count() { return table->CountWhere(KivDbCriteria::All()); }

  TempFolder folder;
  std::unique_ptr<KivDb> db;
  std::unique_ptr<ItemTable> table;
  Recorder recorder;
};

TEST_F(KivDbTableTest, InsertStoresANewObjectAndAnnouncesIt) {
  Item fresh(table.get(), "It's", 3);
  KivDbRowPtr stored = table->Insert(fresh);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored.Get(), &fresh);
  EXPECT_EQ(fresh.GetId(), 0);
  EXPECT_EQ(stored->GetId(), 1);
  EXPECT_EQ(stored.As<Item>()->name, "It's");
  EXPECT_EQ(stored.As<Item>()->count, 3);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"add 1"});
}

TEST_F(KivDbTableTest, HeldRowsAreSharedAndReleasedRowsRebuilt) {
  KivDbRowPtr first = Add("a");
  const int id = first->GetId();
  KivDbRowPtr again = table->GetById(id);
  EXPECT_EQ(again.Get(), first.Get());
  first.Reset();
  const KivDbRowPtr& alias = again;
  again = alias;  // self-assignment keeps the only reference
  ASSERT_TRUE(again);
  EXPECT_EQ(table->GetCachedRowCount(), 1u);
  again.Reset();
  EXPECT_EQ(table->GetCachedRowCount(), 0u);
  KivDbRowPtr rebuilt = table->GetById(id);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt.As<Item>()->name, "a");
}

TEST_F(KivDbTableTest, SelectsRefreshHeldRowsAndEmptyTheListFirst) {
  KivDbRowPtr row = Add("a", 1);
  Add("b", 2);
  db->Exec("UPDATE Item SET count = 7 WHERE name = 'a';");
  EXPECT_EQ(table->GetById(row->GetId()).As<Item>()->count, 1);  // from the cache
  std::list<KivDbRowPtr> rows{row, row, row};
  table->SelectWhere(KivDbCriteria::All(), rows);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows.front().Get(), row.Get());
  EXPECT_EQ(row.As<Item>()->count, 7);
}

TEST_F(KivDbTableTest, CriteriaBindTheirValuesAndAcceptOnlyTheTablesColumns) {
  Add("x' OR '1'='1", 1);
  Add("y", 2);
  std::list<KivDbRowPtr> rows;
  table->SelectWhere(KivDbCriteria::Equals("name", std::string("x' OR '1'='1")), rows);
  ASSERT_EQ(rows.size(), 1u);
  table->SelectWhere(KivDbCriteria::Equals("count", 1).Or("count", 2), rows);
  EXPECT_EQ(rows.size(), 2u);
  table->SelectWhere(KivDbCriteria::Equals("name", std::string("y")).And("count", 1), rows);
  EXPECT_TRUE(rows.empty());
  EXPECT_THROW(table->SelectWhere(KivDbCriteria::Equals("1=1 OR name", 1), rows),
               KivDbException);
}

TEST_F(KivDbTableTest, ADeletedHeldRowVanishesAtOnceAndIsDeletedOnceOnRelease) {
  KivDbRowPtr held = Add("a");
  const int id = held->GetId();
  recorder.log.clear();
  table->DeleteById(id);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"delete " + std::to_string(id)});
  EXPECT_TRUE(held->IsDeleted());
  EXPECT_FALSE(table->GetById(id));
  std::list<KivDbRowPtr> rows;
  table->SelectWhere(KivDbCriteria::All(), rows);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(Count(), 1);  // still stored until released
  EXPECT_TRUE(table->deleted_records.empty());

  // A second delete of the marked row does nothing now; the row is deleted once, at release.
  table->DeleteById(id);
  table->DeleteAll();
  EXPECT_TRUE(table->deleted_records.empty());
  held.Reset();
  EXPECT_EQ(table->deleted_records, std::vector<int>{id});
  EXPECT_EQ(Count(), 0);
}

TEST_F(KivDbTableTest, AFreedIdIsNeverHandedToANewRow) {
  KivDbRowPtr held = Add("a");
  const int id = held->GetId();
  table->DeleteById(id);
  held.Reset();
  KivDbRowPtr next = Add("b");
  ASSERT_TRUE(next);
  EXPECT_GT(next->GetId(), id);
  table->DeleteById(id);  // a stale id deletes nothing
  EXPECT_TRUE(table->GetById(next->GetId()));
}

TEST_F(KivDbTableTest, DeletingAMissingIdAnnouncesANullRowAndBulkDeletesAreSilent) {
  table->DeleteById(42);
  EXPECT_EQ(recorder.log, std::vector<std::string>{"delete null"});
  Add("a", 1);
  Add("b", 1);
  Add("c", 2);
  recorder.log.clear();
  table->DeleteWhere(KivDbCriteria::Equals("count", 1));
  EXPECT_EQ(Count(), 1);
  table->DeleteAll();
  EXPECT_EQ(Count(), 0);
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(KivDbTableTest, ClearingHideDeletedShowsMarkedRowsRefreshed) {
  KivDbRowPtr held = Add("a", 1);
  table->DeleteById(held->GetId());
  db->Exec("UPDATE Item SET count = 5;");
  std::list<KivDbRowPtr> rows;
  table->hide_deleted = false;
  table->SelectWhere(KivDbCriteria::Equals("name", std::string("a")), rows);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows.front().Get(), held.Get());
  EXPECT_EQ(held.As<Item>()->count, 5);
  EXPECT_EQ(table->GetById(held->GetId()).Get(), held.Get());
  table->hide_deleted = true;
  EXPECT_FALSE(table->GetById(held->GetId()));
  table->SelectWhere(KivDbCriteria::All(), rows);
  EXPECT_TRUE(rows.empty());
}

TEST_F(KivDbTableTest, UpdatesStoreTheNamedColumnsAndNameThemInTheirMessage) {
  KivDbRowPtr row = Add("a", 1);
  recorder.log.clear();
  row.As<Item>()->count = 9;
  row.As<Item>()->flag = true;
  row->UpdateColumns2("flag", "count");
  EXPECT_EQ(recorder.log, std::vector<std::string>{"update flag count"});
  EXPECT_EQ(query_column(*db, "SELECT count || flag FROM Item;"), "9T");
  EXPECT_THROW(row->UpdateColumn("nope"), KivDbException);
}

TEST_F(KivDbTableTest, AResultRowWithoutTheKeyYieldsIdZero) {
  const char* names[] = {"name"};
  const char* values[] = {"a"};
  EXPECT_EQ(table->FindKeyValue(1, names, values), 0);
}

// A held row whose deletion is still pending when its table goes is deleted then; releasing it
// later reaches nothing of the table.
TEST_F(KivDbTableTest, ARowOutlivingItsTableIsDeletedWithTheTable) {
  KivDbRowPtr row = Add("a");
  KivDbRowPtr live = Add("b");
  table->DeleteById(row->GetId());
  table.reset();
  EXPECT_EQ(query_column(*db, "SELECT name FROM Item;"), "b");
  EXPECT_TRUE(row->IsDeleted());
  row.Reset();
  live.Reset();
  EXPECT_EQ(query_column(*db, "SELECT name FROM Item;"), "b");
}

TEST_F(KivDbTableTest, StoredIntegersSaturateAtTheLimitsOfInt) {
  db->Exec("INSERT INTO Item (name, count) VALUES ('big', 99999999999), ('small', -99999999999), "
           "('x', '12abc');");
  std::list<KivDbRowPtr> rows;
  table->SelectWhere(KivDbCriteria::All(), rows);
  std::vector<int> counts;
  for (const KivDbRowPtr& row : rows) counts.push_back(row.As<Item>()->count);
  EXPECT_EQ(counts, (std::vector<int>{INT_MAX, INT_MIN, 12}));
  EXPECT_EQ(table->CountWhere(KivDbCriteria::All()), 3);
  const char* names[] = {"id"};
  const char* values[] = {"4294967297"};
  EXPECT_EQ(table->FindKeyValue(1, names, values), INT_MAX);
}

// A row whose key cannot name one row object (0, or beyond int, where two rows would share the
// object of INT_MAX) is left out with a warning: never read, written or deleted.
TEST_F(KivDbTableTest, RowsWithUnusableKeysAreLeftOut) {
  ScriptedInteraction boxes;
  db->Exec("INSERT INTO Item (id, name, count) VALUES (0, 'zero', 0), (2147483647, 'max', 1), "
           "(2147483648, 'beyond', 2);");
  for (int pass = 0; pass < 2; ++pass) {  // a row object of id 0 used to stay cached when freed
    std::list<KivDbRowPtr> rows;
    table->SelectWhere(KivDbCriteria::All(), rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().As<Item>()->name, "max");
    rows.front().As<Item>()->count = 9;
    rows.front()->UpdateColumn("count");
  }
  table->DeleteAll();
  EXPECT_EQ(query_column(*db, "SELECT name || count FROM Item ORDER BY id;"), "zero0|beyond2");
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text,
            "The library holds a row of Item with the key 0, which is left out.");
  EXPECT_EQ(boxes.boxes[1].text,
            "The library holds a row of Item with the key 2147483648, which is left out.");
}

// ---- units of work and the row cache

// A delete made inside a unit that an enclosing unit rolls back never happens, not even when
// the holder lets the row go later; observers hear that the row is back.
TEST_F(KivDbTableTest, ADeleteRolledBackByAnEnclosingUnitNeverHappens) {
  KivDbRowPtr held = Add("a");
  const int id = held->GetId();
  recorder.log.clear();
  {
    KivDbTransaction outer(*db);
    {
      KivDbTransaction inner(*db);
      table->DeleteById(id);
      inner.Commit();
    }
    EXPECT_TRUE(held->IsDeleted());
  }  // rolled back
  EXPECT_FALSE(held->IsDeleted());
  EXPECT_EQ(table->GetById(id).Get(), held.Get());
  held.Reset();
  EXPECT_EQ(Count(), 1);
  EXPECT_TRUE(table->deleted_records.empty());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"delete " + std::to_string(id),
                                                    "add " + std::to_string(id)}));
}

// A held row deleted inside a unit and let go before the unit ends stays stored (and hidden)
// until the outermost unit is stored, also across an inner unit that rolls back.
TEST_F(KivDbTableTest, ADeleteInsideAUnitTakesEffectWhenTheOutermostUnitIsStored) {
  KivDbRowPtr held = Add("a");
  const int id = held->GetId();
  Add("b");
  {
    KivDbTransaction outer(*db);
    {
      KivDbTransaction inner(*db);
      table->DeleteById(id);
      inner.Commit();
    }
    held.Reset();
    {
      KivDbTransaction failed(*db);
      Add("c");
    }
    EXPECT_EQ(Count(), 2);
    EXPECT_FALSE(table->GetById(id));
    EXPECT_TRUE(table->deleted_records.empty());
    outer.Commit();
  }
  EXPECT_EQ(table->deleted_records, std::vector<int>{id});
  EXPECT_EQ(query_column(*db, "SELECT name FROM Item;"), "b");
}

// The engine hands a rolled-back row's id out again: the old object must not answer for it.
TEST_F(KivDbTableTest, ARolledBackInsertLeavesNoRowBehindEvenWhenItsIdComesBack) {
  KivDbRowPtr imported;
  {
    KivDbTransaction unit(*db);
    imported = Add("Imported A");
  }
  const int id = imported->GetId();
  EXPECT_TRUE(imported->IsDeleted());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"add " + std::to_string(id),
                                                    "delete " + std::to_string(id)}));
  KivDbRowPtr fresh = Add("New B");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->GetId(), id);
  EXPECT_NE(fresh.Get(), imported.Get());
  EXPECT_EQ(fresh.As<Item>()->name, "New B");
  EXPECT_EQ(table->GetById(id).As<Item>()->name, "New B");
  // The stale object can change nothing: its id now names another row.
  imported.As<Item>()->count = 5;
  EXPECT_THROW(imported->UpdateColumn("count"), KivDbException);
  imported.Reset();
  EXPECT_EQ(query_column(*db, "SELECT name || count FROM Item;"), "New B0");
}

// Updates rolled back are read back into held rows, and observers are told.
TEST_F(KivDbTableTest, ARolledBackUpdateIsReadBackAndAnnounced) {
  KivDbRowPtr held = Add("a", 1);
  KivDbRowPtr other = Add("b", 2);
  recorder.log.clear();
  {
    KivDbTransaction outer(*db);
    {
      KivDbTransaction inner(*db);
      held.As<Item>()->count = 7;
      held->UpdateColumn("count");
      inner.Commit();
    }
    {
      KivDbTransaction failed(*db);
      other.As<Item>()->name = "z";
      other->UpdateColumn("name");
    }
    EXPECT_EQ(other.As<Item>()->name, "b");  // the inner rollback only
    EXPECT_EQ(held.As<Item>()->count, 7);
  }
  EXPECT_EQ(held.As<Item>()->count, 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"update count", "update name", "update name",
                                                    "update count"}));
}

// An observer that refuses a delete with an exception fails it: the row stays, and the observers
// that heard of the delete hear that the row is back.
TEST_F(KivDbTableTest, ADeleteThatAnObserverRefusesIsAnnouncedUndone) {
  KivDbRowPtr held = Add("a");
  const int id = held->GetId();
  recorder.log.clear();
  {
    struct Refuser : KivObserver {
      void OnMessage(const KivMsg& message) override {
        if (dynamic_cast<const TKivRowDeleteMsg<Item>*>(&message)) throw std::runtime_error("no");
      }
    } refuser;
    table->Attach(&refuser);
    EXPECT_THROW(table->DeleteById(id), std::runtime_error);
  }
  EXPECT_FALSE(held->IsDeleted());
  EXPECT_EQ(Count(), 1);
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"delete " + std::to_string(id),
                                                    "add " + std::to_string(id)}));
}

// Observers hear that a rolled-back row is gone also when nobody holds it: a stand-in of its id,
// cut off the table, is announced.
TEST_F(KivDbTableTest, ARolledBackRowThatNobodyHoldsIsAnnouncedGone) {
  {
    KivDbTransaction unit(*db);
    Add("unheld");
  }
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"add 1", "delete 1"}));
  EXPECT_EQ(table->GetCachedRowCount(), 0u);
  EXPECT_EQ(Add("next")->GetId(), 1);
}

// An observer that throws while it hears a row read back after a rollback leaves the row as it
// was read: held, cached and still able to store changes.
TEST_F(KivDbTableTest, AnObserverThatThrowsOnARolledBackUpdateLeavesTheRowLive) {
  KivDbRowPtr held = Add("a", 1);
  {
    struct Refuser : KivObserver {
      void OnMessage(const KivMsg& message) override {
        if (dynamic_cast<const TKivRowUpdateMsg<Item>*>(&message)) throw std::runtime_error("no");
      }
    } refuser;
    table->Attach(&refuser);
    KivDbTransaction unit(*db);
    held.As<Item>()->count = 7;
    table->KivDbTable::UpdateColumn(*held.Get(), "count");  // stored without a message
  }  // rolled back while the refuser listens
  EXPECT_EQ(held.As<Item>()->count, 1);
  EXPECT_FALSE(held->IsDeleted());
  EXPECT_EQ(table->GetById(held->GetId()).Get(), held.Get());
  held.As<Item>()->count = 3;
  held->UpdateColumns2("count", "name");
  EXPECT_EQ(query_column(*db, "SELECT count FROM Item;"), "3");
}

}  // namespace

// Two connections to one file, as two instances of the program have: a row that one of them
// holds is read again by id once the other changed the file.
TEST_F(KivDbTableTest, ARowHeldByIdFollowsAnotherConnectionsChanges) {
  KivDbRowPtr held = Add("first", 1);
  const int id = held->GetId();
  KivDb other_db(folder.File("items.qdb"));
  ItemTable other(&other_db);
  KivDbRowPtr theirs = other.GetById(id);
  ASSERT_TRUE(theirs);
  theirs.As<Item>()->count = 7;
  theirs->UpdateColumn("count");
  EXPECT_EQ(table->GetById(id).As<Item>()->count, 7);
  EXPECT_EQ(held.As<Item>()->count, 7);  // the same object, refreshed

  // Its own changes never make a connection read again.
  held.As<Item>()->count = 8;
  held->UpdateColumn("count");
  EXPECT_EQ(table->GetById(id).Get(), held.Get());
  EXPECT_EQ(other.GetById(id).As<Item>()->count, 8);

  other.DeleteById(id);
  theirs.Reset();
  EXPECT_FALSE(table->GetById(id));
}
