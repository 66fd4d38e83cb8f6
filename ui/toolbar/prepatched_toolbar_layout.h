#pragma once
// Where the toolbar's children go: a table of entries, each placed at an offset from the origin
// or to the right of (or below) another entry, and the stretching of the two name fields when
// the toolbar's width changes. Plain data and arithmetic, so the rules are checked without a
// window.

#include <map>
#include <vector>

// The entries of the toolbar, by key.
enum PrepatchedToolbarEntry : int {
  kToolbarPresetButton = 1,
  kToolbarNextPreset = 2,
  kToolbarPreviousPreset = 3,
  kToolbarProgramList = 4,
  kToolbarPresetName = 5,
  kToolbarMidiLinkButton = 6,
  kToolbarMidiLinkName = 7,
  kToolbarValueLabel = 8,
  kToolbarValue = 9,
  kToolbarCpuLabel = 10,
  kToolbarCpu = 11,
  kToolbarPluginMenu = 12,
};

constexpr int kToolbarHeight = 29;
// The gap the rightmost child keeps from the right edge.
constexpr int kToolbarRightMargin = 9;

struct ToolbarLayoutEntry {
  enum Relation : int { kAbsolute = 0, kRightOf = 1, kBelow = 2 };
  Relation relation = kAbsolute;
  int anchor = 0;
  int offset_x = 0;
  int offset_y = 0;
  int width = 0;
  int height = 0;
  bool computed = false;
  int x = 0;
  int y = 0;
};

class ToolbarLayout {
 public:
  void Set(int key, ToolbarLayoutEntry::Relation relation, int anchor, int offset_x, int offset_y,
           int width, int height);
  ToolbarLayoutEntry* Find(int key);
  // The entry's position, computed (and remembered) from its anchors.
  void Position(int key, int* x, int* y);
  // Marks a position as known (a child that placed itself).
  void SetComputed(int key, int x, int y);
  // Every entry's position forgotten (after the table changed).
  void Invalidate();

  // The standalone toolbar's table, and the plug-in's changes to it (its menu button first).
  static ToolbarLayout Standalone();
  void AddPluginMenu(int menu_width, int menu_height);

 private:
  std::map<int, ToolbarLayoutEntry> entries_;
};

// A child of the toolbar as the stretching sees it: its x and width.
struct ToolbarSpan {
  int x = 0;
  int width = 0;
};

// Moves and widens the children for a toolbar of the new width so that the rightmost child ends
// kToolbarRightMargin pixels from the edge: children right of the MIDI-link name move by the
// whole difference, those right of the preset name by half of it, and the two names share it.
// A name field never gets a negative width (the toolbar then simply overflows).
void toolbar_stretch(std::vector<ToolbarSpan>& children, int preset_name, int midi_link_name,
                     int toolbar_width);
