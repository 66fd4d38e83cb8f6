#pragma once
// One entry of the program bank: the complete preset text a program plays, its name, and the
// library preset it was taken from (its id and modification date), so that the entry can tell
// whether it still matches the library.

#include <ctime>
#include <ostream>
#include <string>

class KivDbRowPtr;
class VekDb;

class VekMidiProgram {
 public:
  // The name of an entry that holds nothing of its own.
  static const char* const kEmptyName;  // "Empty"

  // "Empty", the default program text, not dirty, no preset (key 0), dated
  // 2006-02-19T23:30:00Z, no session, initialized.
  VekMidiProgram();
  VekMidiProgram(const VekMidiProgram& other) = default;
  VekMidiProgram& operator=(const VekMidiProgram& other) = default;

  // Takes the other entry's name, key, dirty flag, dates and data (an empty data becomes the
  // default program text); keeps its own session id; becomes initialized.
  void Assign(const VekMidiProgram& other);
  // Stores every field; the date text follows the date; an empty data becomes the default
  // program text; initialized becomes true whatever is passed.
  void Set(const std::string& name, const std::string& data, bool dirty, int key,
           const std::tm& date, const std::string& session_id, bool initialized);
  void SetDate(const std::tm& date);
  // Takes the preset of the tree node (type 9): its node's name, its source, its id and
  // modification date, not dirty, with the session id. Nothing when the preset cannot be read.
  void AssignRow(VekDb* database, const std::string& session_id, const KivDbRowPtr& tree_row);
  // Marks the entry dirty when its preset was changed in the library since it was taken (its
  // modification date differs) or is gone (unless the entry is an untouched empty one). A dirty
  // entry stays dirty.
  void RefreshDirty(VekDb* database);

  // One line: the vek-midi-program element of the entry under the number, its data as text
  // (none for an untouched empty entry), ended by a line feed. Texts are XML-escaped UTF-8.
  void WriteXml(std::ostream& out, int number) const;

  // An untouched empty entry: named "Empty" and holding the default program text.
  bool IsEmptyDefault() const;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  const std::string& GetData() const { return data_; }
  // An empty text becomes the default program text.
  void SetData(const std::string& data);
  bool IsDirty() const { return dirty_; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  int GetKey() const { return key_; }
  void SetKey(int key) { key_ = key; }
  const std::tm& GetDate() const { return date_; }
  const std::string& GetDateText() const { return date_text_; }
  const std::string& GetSessionId() const { return session_id_; }
  void SetSessionId(const std::string& id) { session_id_ = id; }
  bool IsInitialized() const { return initialized_; }

 private:
  std::string name_;
  std::string data_;
  bool dirty_ = false;
  int key_ = 0;
  std::tm date_{};
  std::string date_text_;
  std::string session_id_;
  bool initialized_ = true;
};

// The date every entry without a preset carries: 2006-02-19T23:30:00Z in local time.
std::tm vek_program_default_date();
// The C library's asctime form of a date ("Sun Feb 19 23:30:00 2006\n"), made without its
// shared buffer.
std::string vek_asctime_text(const std::tm& date);
