/*
 * Turns a table of relative placements into toolbar coordinates and fits the row to a new width.
 * Position follows an entry's anchors and stores the result in each entry it resolves, so later
 * changes to the table need Invalidate. AddPluginMenu edits a table that Standalone has filled.
 * toolbar_stretch works on plain spans and leaves the table alone.
 */
#include "ui/toolbar/prepatched_toolbar_layout.h"

#include <algorithm>

// Replacing an entry drops its stored position, but entries anchored to it keep theirs until
// Invalidate.
void ToolbarLayout::Set(int key, ToolbarLayoutEntry::Relation relation, int anchor, int offset_x,
                        int offset_y, int width, int height) {
  ToolbarLayoutEntry entry;
  entry.relation = relation;
  entry.anchor = anchor;
  entry.offset_x = offset_x;
  entry.offset_y = offset_y;
  entry.width = width;
  entry.height = height;
  entries_[key] = entry;
}

ToolbarLayoutEntry* ToolbarLayout::Find(int key) {
  auto found = entries_.find(key);
  return found == entries_.end() ? nullptr : &found->second;
}

void ToolbarLayout::Position(int key, int* x, int* y) {
  *x = 0;
  *y = 0;
  ToolbarLayoutEntry* entry = Find(key);
  if (!entry) return;
  if (entry->computed) {
    *x = entry->x;
    *y = entry->y;
    return;
  }
  int px = entry->offset_x;
  int py = entry->offset_y;
  // Anchor 0, the entry's own key and a key that is not in the table all mean the origin. Anchors
  // must not form a loop, because an entry is marked computed only after its anchor is resolved.
  if (entry->anchor != 0 && entry->anchor != key) {
    if (ToolbarLayoutEntry* anchor = Find(entry->anchor)) {
      int ax = 0;
      int ay = 0;
      Position(entry->anchor, &ax, &ay);
      px += ax;
      py += ay;
      if (entry->relation == ToolbarLayoutEntry::kRightOf) px += anchor->width;
      if (entry->relation == ToolbarLayoutEntry::kBelow) py += anchor->height;
    }
  }
  SetComputed(key, px, py);
  *x = px;
  *y = py;
}

void ToolbarLayout::SetComputed(int key, int x, int y) {
  if (ToolbarLayoutEntry* entry = Find(key)) {
    entry->computed = true;
    entry->x = x;
    entry->y = y;
  }
}

void ToolbarLayout::Invalidate() {
  for (auto& entry : entries_) entry.second.computed = false;
}

ToolbarLayout ToolbarLayout::Standalone() {
  using E = ToolbarLayoutEntry;
  // Position gives x 9 for the preset button and 81 for the preset name. The CPU value ends at 582
  // + 25 = 607, so a toolbar 616 wide needs no stretching.
  ToolbarLayout layout;
  // Sizes of sprite entries are their frames: preset 19 x 20, previous and next 14 x 20,
  // program list 16 x 20, MIDI links 14 x 14.
  layout.Set(kToolbarPresetButton, E::kAbsolute, 0, 9, 5, 19, 20);
  layout.Set(kToolbarPreviousPreset, E::kRightOf, kToolbarPresetButton, 0, 0, 14, 20);
  layout.Set(kToolbarNextPreset, E::kRightOf, kToolbarPreviousPreset, 0, 0, 14, 20);
  layout.Set(kToolbarProgramList, E::kRightOf, kToolbarNextPreset, 0, 0, 16, 20);
  layout.Set(kToolbarPresetName, E::kRightOf, kToolbarProgramList, 9, 3, 205, 13);
  layout.Set(kToolbarMidiLinkButton, E::kRightOf, kToolbarPresetName, 9, 0, 14, 14);
  layout.Set(kToolbarMidiLinkName, E::kRightOf, kToolbarMidiLinkButton, 9, 0, 110, 13);
  layout.Set(kToolbarValueLabel, E::kRightOf, kToolbarMidiLinkName, 20, 0, 30, 13);
  layout.Set(kToolbarValue, E::kRightOf, kToolbarValueLabel, 5, 0, 60, 13);
  layout.Set(kToolbarCpuLabel, E::kRightOf, kToolbarValue, 9, 0, 25, 13);
  layout.Set(kToolbarCpu, E::kRightOf, kToolbarCpuLabel, 5, 0, 25, 13);
  return layout;
}

void ToolbarLayout::AddPluginMenu(int menu_width, int menu_height) {
  using E = ToolbarLayoutEntry;
  Set(kToolbarPluginMenu, E::kAbsolute, 0, 9, 5, menu_width, menu_height);
  // The results of Find are used unchecked, so both entries must already be in the table.
  ToolbarLayoutEntry* preset = Find(kToolbarPresetButton);
  preset->relation = E::kRightOf;
  preset->anchor = kToolbarPluginMenu;
  preset->offset_x = 9;
  preset->offset_y = 0;
  Find(kToolbarPresetName)->width = 155;
  Invalidate();
}

void toolbar_stretch(std::vector<ToolbarSpan>& children, int preset_name, int midi_link_name,
                     int toolbar_width) {
  const int count = static_cast<int>(children.size());
  if (preset_name < 0 || preset_name >= count || midi_link_name < 0 || midi_link_name >= count) {
    return;
  }
  int right = 0;
  for (const ToolbarSpan& child : children) right = std::max(right, child.x + child.width);
  const int spare = toolbar_width - right;
  if (spare == kToolbarRightMargin) return;
  int e = spare - kToolbarRightMargin;
  ToolbarSpan& preset = children[static_cast<size_t>(preset_name)];
  ToolbarSpan& links = children[static_cast<size_t>(midi_link_name)];
  // Shrinking stops where a name field would vanish.
  if (e < 0) e = std::max(e, -(preset.width + links.width));
  // Division rounds toward zero and rest takes the odd pixel: e = 5 gives 2 and 3, e = -5 gives -2
  // and -3.
  int half = e / 2;
  int rest = e - half;
  if (preset.width + half < 0 || links.width + rest < 0) {
    // A field too narrow for its share gives all it has and the other takes the remainder: widths
    // 10 and 100 with e = -60 change by -10 and -50.
    half = std::max(half, -preset.width);
    rest = std::max(e - half, -links.width);
    half = e - rest;
  }
  // The loop compares old positions, so the link name itself moves only afterwards.
  const int preset_x = preset.x;
  const int links_x = links.x;
  for (int i = 0; i < count; ++i) {
    if (i == preset_name || i == midi_link_name) continue;
    ToolbarSpan& child = children[static_cast<size_t>(i)];
    if (child.x > links_x) {
      child.x += half + rest;
    } else if (child.x > preset_x) {
      child.x += half;
    }
  }
  links.x += half;
  preset.width += half;
  links.width += rest;
}
