// The toolbar's table of places and the stretching of its name fields, without a window.

#include "ui/toolbar/prepatched_toolbar_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Place {
  int key;
  int x;
  int y;
};

std::vector<Place> Positions(ToolbarLayout layout) {
  std::vector<Place> places;
  for (int key = kToolbarPresetButton; key <= kToolbarPluginMenu; ++key) {
    if (!layout.Find(key)) continue;
    Place place{key, 0, 0};
    layout.Position(key, &place.x, &place.y);
    places.push_back(place);
  }
  return places;
}

TEST(ToolbarLayout, StandaloneAndPlugInPlacesFollowTheirAnchors) {
  const std::vector<Place> standalone = {{1, 9, 5},    {2, 42, 5},   {3, 28, 5},  {4, 56, 5},
                                         {5, 81, 8},   {6, 295, 8},  {7, 318, 8}, {8, 448, 8},
                                         {9, 483, 8},  {10, 552, 8}, {11, 582, 8}};
  const std::vector<Place> got = Positions(ToolbarLayout::Standalone());
  ASSERT_EQ(got.size(), standalone.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].key, standalone[i].key);
    EXPECT_EQ(got[i].x, standalone[i].x) << got[i].key;
    EXPECT_EQ(got[i].y, standalone[i].y) << got[i].key;
  }
  // The plug-in form: the menu button first, entries 1 to 5 61 pixels on, the preset name 155
  // wide, entries 6 to 11 11 pixels on.
  ToolbarLayout plugin = ToolbarLayout::Standalone();
  plugin.AddPluginMenu(52, 20);
  const std::vector<Place> moved = Positions(plugin);
  ASSERT_EQ(moved.size(), 12u);
  EXPECT_EQ(moved[11].x, 9);
  for (size_t i = 0; i < 11; ++i) {
    const int shift = standalone[i].key <= 5 ? 61 : 11;
    EXPECT_EQ(moved[i].x, standalone[i].x + shift) << standalone[i].key;
  }
  EXPECT_EQ(plugin.Find(kToolbarPresetName)->width, 155);
}

// The standalone children as spans, in key order 1..11 (index = key - 1).
std::vector<ToolbarSpan> StandaloneSpans() {
  ToolbarLayout layout = ToolbarLayout::Standalone();
  std::vector<ToolbarSpan> spans;
  for (int key = 1; key <= 11; ++key) {
    int x = 0, y = 0;
    layout.Position(key, &x, &y);
    spans.push_back(ToolbarSpan{x, layout.Find(key)->width});
  }
  return spans;
}

int RightEdge(const std::vector<ToolbarSpan>& spans) {
  int right = 0;
  for (const ToolbarSpan& span : spans) right = std::max(right, span.x + span.width);
  return right;
}

TEST(ToolbarLayout, NameFieldsShareTheSpareWidth) {
  constexpr int kPreset = kToolbarPresetName - 1;
  constexpr int kLinks = kToolbarMidiLinkName - 1;
  std::vector<ToolbarSpan> spans = StandaloneSpans();
  ASSERT_EQ(RightEdge(spans), 607);
  // 9 pixels to spare: nothing moves.
  std::vector<ToolbarSpan> same = spans;
  toolbar_stretch(same, kPreset, kLinks, 616);
  EXPECT_EQ(same[kPreset].width, 205);
  // e = -3: the preset name loses 1 (-3 / 2 rounds toward zero), the MIDI-link name 2.
  std::vector<ToolbarSpan> shrunk = spans;
  toolbar_stretch(shrunk, kPreset, kLinks, 613);
  EXPECT_EQ(shrunk[kPreset].width, 204);
  EXPECT_EQ(shrunk[kLinks].width, 108);
  EXPECT_EQ(shrunk[kLinks].x, 317);
  EXPECT_EQ(shrunk[kToolbarCpu - 1].x, 579);
  EXPECT_EQ(RightEdge(shrunk), 613 - kToolbarRightMargin);
  // Widening twice by 100: the readouts move 200 right, each name grows by 100.
  std::vector<ToolbarSpan> wide = spans;
  toolbar_stretch(wide, kPreset, kLinks, 716);
  toolbar_stretch(wide, kPreset, kLinks, 816);
  EXPECT_EQ(wide[kToolbarCpu - 1].x, 782);
  EXPECT_EQ(wide[kToolbarValue - 1].x, 683);
  EXPECT_EQ(wide[kPreset].width, 305);
  EXPECT_EQ(wide[kLinks].width, 210);
  EXPECT_EQ(wide[kToolbarMidiLinkButton - 1].x, 395);
  // Far too narrow: the names end at 0 wide, never below.
  std::vector<ToolbarSpan> narrow = spans;
  toolbar_stretch(narrow, kPreset, kLinks, 100);
  EXPECT_EQ(narrow[kPreset].width, 0);
  EXPECT_EQ(narrow[kLinks].width, 0);
  for (const ToolbarSpan& span : narrow) EXPECT_GE(span.width, 0);
}

}  // namespace
