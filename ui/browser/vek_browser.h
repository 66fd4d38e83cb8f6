#pragma once
// The library browser's pane of the instrument window: where the library tree sits, and the
// handler of the library commands (open, delete, cut, copy, paste, import, export, new folder,
// information). The tree itself, its items and its commands are not built yet: the pane holds
// its place in the window, keeps the view state and answers every library command as
// unavailable, so the window's layout, splitter and routing are the ones the tree will live in.

#include <cstdint>

#include "kiv/gui/kiv_active_rect.h"
#include "library/kiv_db_row.h"

class Vek;
class VekDb;

class VekBrowser : public KivActiveRect {
 public:
  bool Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size, Vek* vek,
              VekDb* database, const KivDbRowPtr& instrument_row, const char* name);

  // Whether the command is one of the library's (the browser answers and executes it).
  static bool IsBrowserCommand(int command_id);
  bool QueryCommand(int command_id, std::string& label, bool& checkable, bool& checked) override;
  bool DoCommand(int command_id) override;

  // Shows the tree row (selects it and scrolls it into view).
  void RevealRow(const KivDbRowPtr& row);
  // The id of the last row revealed, 0 for none.
  int GetRevealedRowId() const { return revealed_row_id_; }

  // The tree's scroll position, kept between two openings of the window.
  KivPoint GetTreeScroll() const { return tree_scroll_; }
  void SetTreeScroll(const KivPoint& scroll) { tree_scroll_ = scroll; }

 private:
  Vek* vek_ = nullptr;
  VekDb* database_ = nullptr;
  KivDbRowPtr instrument_row_;
  KivPoint tree_scroll_;
  int revealed_row_id_ = 0;
};
