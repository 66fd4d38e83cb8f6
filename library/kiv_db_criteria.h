#pragma once
// The selection of a table statement: column = value terms joined all by AND or all by OR. The
// values are bound as parameters; the column names must be columns of the table.

#include <string>
#include <vector>

#include "library/kiv_db_values.h"

class KivDbCriteria {
 public:
  // Every row of the table.
  static KivDbCriteria All() { return KivDbCriteria(); }
  static KivDbCriteria Equals(const char* column, KivDbValue value) {
    KivDbCriteria criteria;
    criteria.terms_.push_back(Term{column, std::move(value)});
    return criteria;
  }
  static KivDbCriteria Equals(const char* column, int value) {
    return Equals(column, KivDbValue::Integer(value));
  }
  static KivDbCriteria Equals(const char* column, const std::string& value) {
    return Equals(column, KivDbValue::Text(value));
  }

  KivDbCriteria& And(const char* column, KivDbValue value) { return Join(false, column, value); }
  KivDbCriteria& And(const char* column, int value) {
    return And(column, KivDbValue::Integer(value));
  }
  KivDbCriteria& And(const char* column, const std::string& value) {
    return And(column, KivDbValue::Text(value));
  }
  KivDbCriteria& Or(const char* column, KivDbValue value) { return Join(true, column, value); }
  KivDbCriteria& Or(const char* column, int value) {
    return Or(column, KivDbValue::Integer(value));
  }

  struct Term {
    const char* column;
    KivDbValue value;
  };
  const std::vector<Term>& GetTerms() const { return terms_; }
  bool IsDisjunction() const { return any_; }

 private:
  KivDbCriteria& Join(bool any, const char* column, KivDbValue value);

  std::vector<Term> terms_;
  bool any_ = false;
};
