#pragma once
// What the control tests share: sprites of plain coloured frames made in memory (frame i is
// filled with FrameColour(i), whose red channel is i, so a pixel read back tells the frame
// shown), a bitmap font whose glyphs are bars coloured by their character, and a window with a
// panel that records every notification of its controls.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kiv/gdi/kiv_surface_imp_gdi.h"
#include "kiv/gui/kiv_sprite.h"
#include "kiv/gui/kiv_surface.h"
#include "tests/kiv/gui/window_fixture.h"
#include "tests/support/desktop.h"

inline COLORREF FrameColour(int frame) { return RGB(frame & 0xFF, 0x40, 0xC0); }
// The frame a pixel shows; -1 for a pixel of no frame.
inline int FrameOf(COLORREF colour) {
  return GetGValue(colour) == 0x40 && GetBValue(colour) == 0xC0 ? GetRValue(colour) : -1;
}
inline COLORREF GlyphColour(char character) {
  return RGB(0x20, static_cast<unsigned char>(character), 0x80);
}

// Fills blocks of a surface with colours.
inline void PaintBlocks(KivSurface& surface, const std::vector<std::pair<RECT, COLORREF>>& blocks) {
  auto* imp = dynamic_cast<KivSurfaceImpWin*>(surface.GetImp());
  HDC dc = imp ? imp->GetDC() : nullptr;
  ASSERT_NE(dc, nullptr);
  for (const auto& block : blocks) {
    HBRUSH brush = CreateSolidBrush(block.second);
    FillRect(dc, &block.first, brush);
    DeleteObject(brush);
  }
  imp->ReleaseDC(dc);
}

// count frames of one size, per_row to a row.
class FrameSheet {
 public:
  void Make(const KivSize& frame, int count, int per_row = 16, double dead_angle = 0.0) {
    const int columns = count < per_row ? count : per_row;
    const int rows = (count + per_row - 1) / per_row;
    ASSERT_TRUE(surface_.Create(KivSize(columns * frame.width, rows * frame.height)));
    std::vector<std::pair<RECT, COLORREF>> blocks;
    for (int i = 0; i < count; ++i) {
      const int left = (i % per_row) * frame.width;
      const int top = (i / per_row) * frame.height;
      blocks.push_back({RECT{left, top, left + frame.width, top + frame.height}, FrameColour(i)});
    }
    PaintBlocks(surface_, blocks);
    ASSERT_TRUE(sprite.Init(&surface_, KivPoint(0, 0), frame, count, per_row, dead_angle));
  }
  KivSprite sprite;

 private:
  KivSurface surface_;
};

// Glyphs for the characters, side by side, each a bar of its width in GlyphColour; every other
// character (the terminating zero among them) has no glyph.
class GlyphSheet {
 public:
  void Make(const std::string& characters, const std::vector<int32_t>& widths, int height) {
    int total = 0;
    for (int32_t width : widths) total += width;
    ASSERT_TRUE(surface_.Create(KivSize(total, height)));
    std::vector<std::pair<RECT, COLORREF>> blocks;
    int32_t map[KivSpriteAlphabet::kMapSize];
    for (int32_t& entry : map) entry = -1;
    int left = 0;
    for (size_t i = 0; i < characters.size(); ++i) {
      blocks.push_back({RECT{left, 0, left + widths[i], height}, GlyphColour(characters[i])});
      map[static_cast<unsigned char>(characters[i])] = static_cast<int32_t>(i);
      left += widths[i];
    }
    PaintBlocks(surface_, blocks);
    ASSERT_TRUE(alphabet.Init(&surface_, KivPoint(0, 0), static_cast<int32_t>(characters.size()),
                              total, height, widths.data(), map));
  }
  KivSpriteAlphabet alphabet;

 private:
  KivSurface surface_;
};

// A window whose panel (covering it) records what its controls report.
class ControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_TRUE(panel.Make(window, 0, 0, kWidth, kHeight, "panel"));
    panel.records_focus = false;  // the controls' own codes only
  }

  // Paints now, so that pixels can be read back.
  void Repaint() {
    window->Invalidate(nullptr, false);
    UpdateWindow(Handle());
    desktop::Pump(10);
  }
  // The frame shown at a point of the window.
  int FrameAt(int x, int y) { return FrameOf(At(x, y)); }
  std::vector<uint32_t> Codes() const { return panel.notified; }
  void Forget() {
    panel.notified.clear();
    panel.records.clear();
  }
  // The last record with the code (null for none).
  const KivNotification* Last(uint32_t code) const {
    for (auto it = panel.records.rbegin(); it != panel.records.rend(); ++it) {
      if (it->code == code) return &*it;
    }
    return nullptr;
  }
  // Posts a mouse message with its key flags (Wine's injected input carries no modifiers).
  void Post(UINT message, WPARAM keys, int x, int y) {
    PostMessageA(Handle(), message, keys, MAKELPARAM(x, y));
    desktop::Pump(10);
  }

  ProbeRect panel{RGB(0xF0, 0xF0, 0xF0)};
};

using CodeList = std::vector<uint32_t>;
