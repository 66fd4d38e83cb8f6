#pragma once
// Column descriptors: each knows its SQL column name and the member of its row class that holds
// the value, and moves the value between the two with the member type's codec.

#include <ostream>

#include "library/kiv_db_row.h"
#include "library/kiv_db_values.h"

class KivDbColumn {
 public:
  explicit KivDbColumn(const char* name) : name_(name) {}
  virtual ~KivDbColumn();
  KivDbColumn(const KivDbColumn&) = delete;
  KivDbColumn& operator=(const KivDbColumn&) = delete;

  const char* GetName() const { return name_; }

  // Stores a result text (null for SQL NULL) into the row's member.
  virtual void Parse(KivDbRow& row, const char* text) const = 0;
  // Writes the row's member as an SQL literal.
  virtual void Format(const KivDbRow& row, std::ostream& out) const = 0;
  // The row's member as a bound parameter.
  virtual KivDbValue Bind(const KivDbRow& row) const = 0;

 private:
  const char* name_;
};

template <class Row, class T>
class TKivDbColumn : public KivDbColumn {
 public:
  TKivDbColumn(const char* name, T Row::*member) : KivDbColumn(name), member_(member) {}

  void Parse(KivDbRow& row, const char* text) const override {
    KivDbCodec<T>::Parse(text, &(static_cast<Row&>(row).*member_));
  }
  void Format(const KivDbRow& row, std::ostream& out) const override {
    out << KivDbCodec<T>::Literal(static_cast<const Row&>(row).*member_);
  }
  KivDbValue Bind(const KivDbRow& row) const override {
    return KivDbCodec<T>::Bind(static_cast<const Row&>(row).*member_);
  }

 private:
  T Row::*member_;
};
