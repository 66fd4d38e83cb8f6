#pragma once
// The information of one library item (an instrument, sub-patch, preset or MIDI link map): its
// author, copyright and comment, its dates, and whether it is its instrument's default MIDI link
// map or the default instrument. The dialog edits the three texts and the default mark; Apply
// writes only what differs from what was loaded, so confirming an untouched dialog changes
// nothing.

#include <ctime>
#include <string>

#include "kiv/core/kiv_interaction.h"
#include "library/kiv_db_row.h"

class VekDb;

class VekItemInfo {
 public:
  // Loads the item of the tree row (texts UTF-8, as the library stores them).
  VekItemInfo(KivWindowHandle owner, VekDb* database, const KivDbRowPtr& row);

  // Runs the dialog over the owner window; true.
  bool Run();

  // Instruments can be the default; presets and MIDI link maps when an instrument owns them.
  bool CanBeDefault() const;
  // The row itself when null or an instrument, else the nearest instrument above it (or null).
  static KivDbRowPtr FindOwningInstrument(const KivDbRowPtr& row);
  bool IsDefault() const;
  // Writes the texts that differ from the loaded ones and the default mark when it changed;
  // true. Library failures are thrown (KivDbException) with nothing else half-written by this
  // call beyond the setters that already ran.
  bool Apply(const std::string& author, const std::string& copyright, const std::string& comment,
             bool is_default);

  int GetKind() const;
  KivWindowHandle GetOwner() const { return owner_; }
  const std::string& GetName() const { return name_; }
  const std::string& GetAuthor() const { return author_; }
  const std::string& GetCopyright() const { return copyright_; }
  const std::string& GetComment() const { return comment_; }
  // Year field 0: no date.
  const std::tm& GetCreationDate() const { return created_; }
  const std::tm& GetModificationDate() const { return modified_; }

 private:
  KivDbRowPtr LoadRecord() const;
  void ApplyTexts(const KivDbRowPtr& record, const std::string& author,
                  const std::string& copyright, const std::string& comment);

  KivWindowHandle owner_;
  KivDbRowPtr row_;
  VekDb* database_;
  std::string name_;
  std::string author_;
  std::string copyright_;
  std::string comment_;
  std::tm created_ = {};
  std::tm modified_ = {};
};
