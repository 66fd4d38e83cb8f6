/*
 * Draws a fixed set of small pixel icons in code and saves each as an .ico file. write_tree_icons
 * walks a table that pairs a file name with a drawing function, hands that function a fresh
 * transparent Canvas, then copies the painted pixels to an Image for write_ico. The drawing
 * functions build their pictures from a few Canvas shapes that overwrite what lies beneath, so the
 * order of calls within them decides what stays visible.
 */
#include "tools/skin/tree_icons.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/skin/skin_files.h"

namespace {

constexpr int kSize = 16;

struct Colour {
  uint8_t r, g, b, a;
};

// Alpha 0 gives this three uses: the canvas background, an eraser in Sheet, and "no band" as
// Sheet's argument.
constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kFolder{0xE8, 0xB8, 0x4A, 0xFF};
constexpr Colour kFolderLight{0xF6, 0xD8, 0x84, 0xFF};
constexpr Colour kFolderEdge{0x9A, 0x6B, 0x16, 0xFF};
constexpr Colour kWood{0xB0, 0x6A, 0x2C, 0xFF};
constexpr Colour kWoodLight{0xD8, 0x94, 0x4E, 0xFF};
constexpr Colour kWoodEdge{0x5E, 0x34, 0x10, 0xFF};
constexpr Colour kString{0xF0, 0xF0, 0xE0, 0xFF};
constexpr Colour kPanel{0x9C, 0xA4, 0xAC, 0xFF};
constexpr Colour kPanelSelected{0x7C, 0xA8, 0xE0, 0xFF};
constexpr Colour kPanelEdge{0x3A, 0x40, 0x48, 0xFF};
constexpr Colour kKnob{0x28, 0x2C, 0x30, 0xFF};
constexpr Colour kLed{0xE0, 0x30, 0x30, 0xFF};
constexpr Colour kPaper{0xFC, 0xFC, 0xF8, 0xFF};
constexpr Colour kPaperEdge{0x60, 0x60, 0x68, 0xFF};
constexpr Colour kInk{0x90, 0x98, 0xA8, 0xFF};
constexpr Colour kBand{0x4C, 0xB0, 0x5C, 0xFF};
constexpr Colour kSocket{0x30, 0x30, 0x38, 0xFF};
constexpr Colour kPin{0xE8, 0xC8, 0x50, 0xFF};
constexpr Colour kKeyWhite{0xFC, 0xFC, 0xFC, 0xFF};
constexpr Colour kKeyBlack{0x20, 0x20, 0x24, 0xFF};

class Canvas {
 public:
  Canvas() : pixels_(kSize * kSize, kClear) {}

  // Replaces the pixel without blending, so kClear erases. Points off the canvas are dropped,
  // which spares the shapes their own clipping.
  void Set(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) pixels_[y * kSize + x] = c;
  }
  // The rectangle from (left, top) to (right, bottom), both included.
  void Fill(int left, int top, int right, int bottom, Colour c) {
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) Set(x, y, c);
    }
  }
  void Frame(int left, int top, int right, int bottom, Colour c) {
    for (int x = left; x <= right; ++x) {
      Set(x, top, c);
      Set(x, bottom, c);
    }
    for (int y = top; y <= bottom; ++y) {
      Set(left, y, c);
      Set(right, y, c);
    }
  }
  // The edge goes on second because it overwrites the outermost ring of the fill: a box from row 3
  // to row 5 keeps only row 4 for the inside colour.
  void Box(int left, int top, int right, int bottom, Colour inside, Colour edge) {
    Fill(left, top, right, bottom, inside);
    Frame(left, top, right, bottom, edge);
  }
  // A disc of the radius around (cx, cy), pixel centres inside it.
  void Disc(double cx, double cy, double radius, Colour c) {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // A centre at 7.5 lies between pixels 7 and 8, which makes a disc symmetric on the
        // 16-pixel canvas. Radius 1.2 around a whole pixel gives a plus of five, as the diagonal
        // neighbours are 1.41 away.
        if (std::hypot(x - cx, y - cy) <= radius) Set(x, y, c);
      }
    }
  }
  void Line(int x0, int y0, int x1, int y1, Colour c) {
    // One step per pixel of the longer axis leaves no gaps, and both ends are drawn.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
      // A line whose ends coincide has no steps; t = 0 avoids dividing 0 by 0 and draws the single
      // point.
      const double t = steps ? static_cast<double>(i) / steps : 0.0;
      Set(static_cast<int>(std::lround(x0 + t * (x1 - x0))),
          static_cast<int>(std::lround(y0 + t * (y1 - y0))), c);
    }
  }

  // Unlike Set, this has no range check: x and y must be 0 to 15.
  const Colour& At(int x, int y) const { return pixels_[y * kSize + x]; }

 private:
  std::vector<Colour> pixels_;
};

void ClosedFolder(Canvas& c, Colour body) {
  c.Box(1, 3, 6, 5, body, kFolderEdge);    // the tab
  c.Box(1, 5, 14, 13, body, kFolderEdge);  // the body
}

void OpenFolder(Canvas& c) {
  c.Box(1, 3, 6, 5, kFolder, kFolderEdge);
  c.Box(1, 5, 13, 13, kFolder, kFolderEdge);
  // The front flap, tilted open.
  for (int y = 8; y <= 13; ++y) c.Line(3 + (13 - y) / 2, y, 15 - (13 - y) / 2, y, kFolderLight);
  // The outline follows the flap's rows because it overwrites pixels they have filled.
  c.Line(3, 13, 14, 13, kFolderEdge);
  c.Line(5, 8, 15, 8, kFolderEdge);
  c.Line(5, 8, 3, 13, kFolderEdge);
  c.Line(15, 8, 14, 13, kFolderEdge);
}

void Instrument(Canvas& c, Colour body) {
  c.Disc(6, 10, 4.6, kWoodEdge);
  c.Disc(6, 10, 3.6, body);
  c.Disc(6, 10, 1.2, kWoodEdge);  // the sound hole
  c.Line(8, 8, 14, 2, kWoodEdge);  // the neck
  c.Line(9, 8, 15, 2, kWoodEdge);
  // From (8, 8) on, the string runs over the first neck line, so the second one remains as the
  // dark edge beside it.
  c.Line(6, 10, 14, 2, kString);
}

// The panel is 12 by 10 pixels from its top left corner, so it fits whole only up to left 4 and
// top 6.
void Module(Canvas& c, Colour panel, int left, int top) {
  c.Box(left, top, left + 11, top + 9, panel, kPanelEdge);
  c.Disc(left + 3, top + 4, 1.6, kKnob);
  c.Disc(left + 8, top + 4, 1.6, kKnob);
  c.Set(left + 2, top + 8, kLed);
  c.Set(left + 3, top + 8, kLed);
}

void Sheet(Canvas& c, Colour band) {
  c.Box(3, 1, 12, 14, kPaper, kPaperEdge);
  c.Fill(10, 1, 12, 3, kClear);  // the folded corner
  c.Line(9, 1, 12, 4, kPaperEdge);
  c.Line(9, 1, 9, 4, kPaperEdge);
  c.Line(9, 4, 12, 4, kPaperEdge);
  for (int y = 6; y <= 12; y += 2) c.Line(5, y, 10, y, kInk);
  // The band covers the first pixel of each ink line. A clear band must be skipped, since filling
  // with it would cut a hole in the paper.
  if (band.a) c.Fill(4, 5, 5, 13, band);
}

void MidiSocket(Canvas& c) {
  c.Disc(7.5, 7.5, 7.2, kSocket);
  c.Disc(7.5, 7.5, 5.6, kPanel);
  const double pins[5][2] = {{3.5, 7.5}, {11.5, 7.5}, {4.7, 4.7}, {10.3, 4.7}, {7.5, 3.5}};
  for (const auto& pin : pins) c.Disc(pin[0], pin[1], 0.9, kPin);
  // Rows 12 and 13 are the last of the inner disc here, so the notch joins the dark ring below.
  c.Fill(7, 12, 8, 13, kSocket);  // the key notch
}

void Keyboard(Canvas& c) {
  c.Box(0, 3, 15, 13, kKeyWhite, kKeyBlack);
  for (int x = 3; x <= 12; x += 3) c.Line(x, 4, x, 12, kKeyBlack);
  // Each black key sits over the top of a divider, at x = 3, 6 and 12; the divider at 9 stays
  // bare.
  for (int x : {2, 5, 11}) c.Fill(x, 4, x + 1, 9, kKeyBlack);
}

struct Icon {
  const char* name;
  std::function<void(Canvas&)> draw;
};

}  // namespace

bool write_tree_icons(const std::string& folder) {
  const Icon icons[] = {
      {"folder.ico", [](Canvas& c) { ClosedFolder(c, kFolder); }},
      {"instrument.ico", [](Canvas& c) { Instrument(c, kWood); }},
      {"module.ico", [](Canvas& c) { Module(c, kPanel, 2, 3); }},
      {"preset.ico", [](Canvas& c) { Sheet(c, kClear); }},
      {"subpatch.ico",
       [](Canvas& c) {
         Module(c, kPanel, 4, 1);
         // Drawn second, this module hides the first where they overlap, in columns 4 to 11 and
         // rows 6 to 10.
         Module(c, kPanel, 0, 6);
       }},
      {"midilink.ico", MidiSocket},
      {"performance.ico", Keyboard},
      {"folder_selected.ico", OpenFolder},
      {"instrument_selected.ico", [](Canvas& c) { Instrument(c, kWoodLight); }},
      {"module_selected.ico", [](Canvas& c) { Module(c, kPanelSelected, 2, 3); }},
      {"subpatch_selected.ico",
       [](Canvas& c) {
         Module(c, kPanelSelected, 4, 1);
         Module(c, kPanelSelected, 0, 6);
       }},
      {"preset_alt.ico", [](Canvas& c) { Sheet(c, kBand); }},
  };
  for (const Icon& icon : icons) {
    Canvas canvas;
    icon.draw(canvas);
    Image image(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const Colour& c = canvas.At(x, y);
        // Clear pixels are not copied and keep what a new Image holds.
        if (c.a) image.Set(x, y, Rgb{c.r, c.g, c.b}, c.a);
      }
    }
    // The first failure ends the run; icons written before it stay in the folder.
    if (!write_ico(folder + "/" + icon.name, {&image})) return false;
  }
  return true;
}
