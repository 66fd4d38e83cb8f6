#pragma once
// The typed table of one row class: typed queries that answer counted row pointers, and the row
// messages that tell observers about inserted, updated and deleted rows.

#include <list>
#include <memory>
#include <string>

#include "kiv/core/kiv_msg.h"
#include "library/kiv_db_table.h"

template <class Row>
class TKivDbTable;

template <class Row>
class TKivRowMsg : public KivMsg {
 public:
  TKivRowMsg(TKivDbTable<Row>* table, KivDbRowPtr row) : table_(table), row_(std::move(row)) {}
  TKivDbTable<Row>* GetTable() const { return table_; }
  // The row, or null when it cannot be found.
  const KivDbRowPtr& GetRow() const { return row_; }

 private:
  TKivDbTable<Row>* table_;
  KivDbRowPtr row_;
};

template <class Row>
class TKivRowAddMsg : public KivMsgOf<TKivRowAddMsg<Row>, TKivRowMsg<Row>> {
 public:
  using KivMsgOf<TKivRowAddMsg<Row>, TKivRowMsg<Row>>::KivMsgOf;
};

template <class Row>
class TKivRowDeleteMsg : public KivMsgOf<TKivRowDeleteMsg<Row>, TKivRowMsg<Row>> {
 public:
  using KivMsgOf<TKivRowDeleteMsg<Row>, TKivRowMsg<Row>>::KivMsgOf;
};

template <class Row>
class TKivRowUpdateMsg : public TKivRowMsg<Row> {
 public:
  TKivRowUpdateMsg(TKivDbTable<Row>* table, KivDbRowPtr row, const std::list<std::string>* columns)
      : TKivRowMsg<Row>(table, std::move(row)), columns_(columns) {}
  // The updated column names, in the order given.
  const std::list<std::string>& GetColumns() const { return *columns_; }

  // A copy keeps its own list of the names.
  std::unique_ptr<KivMsg> Clone() const override {
    auto copy = std::make_unique<TKivRowUpdateMsg>(*this);
    copy->owned_ = std::make_shared<std::list<std::string>>(*columns_);
    copy->columns_ = copy->owned_.get();
    return copy;
  }

 private:
  const std::list<std::string>* columns_;
  std::shared_ptr<std::list<std::string>> owned_;
};

// Collects rows into the caller's list (emptied first).
template <class Row>
class TKivRowAccumulator : public KivRowAccumulator {
 public:
  explicit TKivRowAccumulator(std::list<KivDbRowPtr>& rows) : rows_(rows) { rows_.clear(); }

  size_t Count() const override { return rows_.size(); }
  void AddRow(KivDbTable* table, int id, KivDbRow*& row) override {
    if (!row) row = table->NewRow(id);
    rows_.push_back(KivDbRowPtr(row));
  }

 private:
  std::list<KivDbRowPtr>& rows_;
};

template <class Row>
class TKivDbTable : public KivDbTable, public KivSubject {
 public:
  TKivDbTable(KivDb* db, const char* table_name, const char* key_column)
      : KivDbTable(db, table_name, key_column) {}

  KivDbRow* NewRow(int id) override { return new Row(this, id); }

  KivDbRowPtr GetById(int id) {
    std::list<KivDbRowPtr> rows;
    TKivRowAccumulator<Row> accumulator(rows);
    KivDbTable::SelectById(id, accumulator);
    return First(rows);
  }

  KivDbRowPtr GetFirstWhere(const KivDbCriteria& criteria) {
    std::list<KivDbRowPtr> rows;
    TKivRowAccumulator<Row> accumulator(rows);
    KivDbTable::SelectFirstWhere(criteria, accumulator);
    return First(rows);
  }

  KivDbRowPtr GetFirstWhereEquals(const char* column, KivDbValue value) {
    return GetFirstWhere(KivDbCriteria::Equals(column, std::move(value)));
  }

  void SelectWhere(const KivDbCriteria& criteria, std::list<KivDbRowPtr>& rows) {
    TKivRowAccumulator<Row> accumulator(rows);
    KivDbTable::SelectWhere(criteria, accumulator);
  }

  void SelectWhereEquals(const char* column, KivDbValue value, std::list<KivDbRowPtr>& rows) {
    SelectWhere(KivDbCriteria::Equals(column, std::move(value)), rows);
  }

  // Stores a new row; answers the stored row as read back (another object, with its id set).
  KivDbRowPtr Insert(const Row& row) {
    std::list<KivDbRowPtr> rows;
    TKivRowAccumulator<Row> accumulator(rows);
    KivDbTable::InsertRow(row, accumulator);
    KivDbRowPtr stored = First(rows);
    // Noted before the message, which an observer may end with an exception.
    if (stored) RecordAnnounced(stored->GetId(), true);
    Notify(TKivRowAddMsg<Row>(this, stored));
    return stored;
  }

  // Announces the deletion (with the row, or null when it is absent or hidden), then deletes;
  // a delete that fails tells observers that the row is back.
  void DeleteById(int id) override {
    KivDbTransaction transaction(*GetDb());
    {
      TKivRowDeleteMsg<Row> message(this, GetById(id));
      if (message.GetRow()) RecordAnnounced(id, false);
      Notify(message);
    }
    KivDbTable::DeleteById(id);
    transaction.Commit();
  }

  void UpdateColumn(KivDbRow& row, const char* name) override {
    KivDbTable::UpdateColumn(row, name);
    NotifyUpdate(row, {name});
  }
  void UpdateColumns2(KivDbRow& row, const char* first, const char* second) override {
    KivDbTable::UpdateColumns2(row, first, second);
    NotifyUpdate(row, {first, second});
  }
  void UpdateColumns3(KivDbRow& row, const char* first, const char* second,
                      const char* third) override {
    KivDbTable::UpdateColumns3(row, first, second, third);
    NotifyUpdate(row, {first, second, third});
  }
  void UpdateColumns4(KivDbRow& row, const char* first, const char* second, const char* third,
                      const char* fourth) override {
    KivDbTable::UpdateColumns4(row, first, second, third, fourth);
    NotifyUpdate(row, {first, second, third, fourth});
  }

 protected:
  void AnnounceRestored(const KivDbRowPtr& row, bool present) override {
    if (present) {
      Notify(TKivRowAddMsg<Row>(this, row));
    } else {
      Notify(TKivRowDeleteMsg<Row>(this, row));
    }
  }

  void AnnounceReloaded(KivDbRow& row, const std::vector<const char*>& columns,
                        const std::vector<KivDbValue>&) override {
    NotifyUpdate(row, std::list<std::string>(columns.begin(), columns.end()));
  }

 private:
  static KivDbRowPtr First(const std::list<KivDbRowPtr>& rows) {
    return rows.empty() ? KivDbRowPtr() : rows.front();
  }

  void NotifyUpdate(KivDbRow& row, std::list<std::string> columns) {
    Notify(TKivRowUpdateMsg<Row>(this, GetById(row.GetId()), &columns));
  }
};
