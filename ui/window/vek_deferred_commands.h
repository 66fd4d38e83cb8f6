#pragma once
// Work a child of the instrument window posts up the command chain for the window to do: open a
// library row, show a row in the browser, load a dropped preset or link map, refresh the host's
// display of program names.

#include "kiv/core/kiv_command.h"
#include "library/kiv_db_row.h"

// Open a library tree row (instrument, preset, sub-patch, MIDI links, performance). The window
// sets the done flag for the kinds it opens.
class VekOpenDbRowCmd : public KivCustomCommand {
 public:
  explicit VekOpenDbRowCmd(KivDbRowPtr row) : row_(std::move(row)) {}
  const KivDbRowPtr& GetRow() const { return row_; }
  bool IsDone() const { return done_; }
  void SetDone() { done_ = true; }

 private:
  KivDbRowPtr row_;
  bool done_ = false;
};

// Show the tree row with this id in the browser.
class VekRevealTreeRow : public KivCustomCommand {
 public:
  explicit VekRevealTreeRow(int row_id) : row_id_(row_id) {}
  int GetRowId() const { return row_id_; }

 private:
  int row_id_;
};

// Load a preset (a tree row) or a MIDI link map (its row) dropped on the panel.
class VekLoadModulePresetCmd : public KivCustomCommand {
 public:
  explicit VekLoadModulePresetCmd(KivDbRowPtr row) : row_(std::move(row)) {}
  const KivDbRowPtr& GetRow() const { return row_; }

 private:
  KivDbRowPtr row_;
};

class VekLoadMidiLinksCmd : public KivCustomCommand {
 public:
  explicit VekLoadMidiLinksCmd(KivDbRowPtr row) : row_(std::move(row)) {}
  const KivDbRowPtr& GetRow() const { return row_; }

 private:
  KivDbRowPtr row_;
};

// The program names changed: plug-in hosts refresh what they show of them.
class VekRefreshHostDisplay : public KivCustomCommand {};
