// Draws the editor's skin into a folder:
//   lyrant_skin <folder> <label font> <plain font> <title font>
// Bitmap/lyrant_controls.bmp and Bitmap/lyrant_backgrounds.bmp (the sprite sheets, as the
// program loads them), lyrant.ico (the application icon), jack.cur (the patch cable cursor),
// TreeIcons/*.ico (the library browser's row icons), and in Preview/ pictures to look at: both
// sheets as PNG, and each panel page with every control at the value a new instrument gives it.
// The same fonts and the same code draw the same bytes on every run.

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/skin/app_icons.h"
#include "tools/skin/controls_sheet.h"
#include "tools/skin/panel_composite.h"
#include "tools/skin/panel_defaults.h"
#include "tools/skin/panel_pages.h"
#include "tools/skin/skin_files.h"
#include "tools/skin/skin_text.h"
#include "tools/skin/tree_icons.h"

namespace {

void Check(bool written, const std::string& path) {
  if (!written) throw std::runtime_error("cannot write " + path);
}

// The icons and the cursor side by side, four times their size, on the panel's face.
void SaveIconPreview(const std::vector<std::unique_ptr<Image>>& icons, const Image& cursor,
                     const std::string& path) {
  constexpr int kScale = 4;
  int width = 8;
  for (const auto& icon : icons) width += icon->Width() * kScale + 8;
  width += cursor.Width() * kScale + 8;
  Image preview(width, 48 * kScale + 16);
  preview.Fill(Rgb{200, 200, 200});
  int x = 8;
  auto put = [&](const Image& image) {
    image.Flush();
    for (int y = 0; y < image.Height() * kScale; ++y) {
      for (int column = 0; column < image.Width() * kScale; ++column) {
        uint8_t a;
        const Rgb c = image.At(column / kScale, y / kScale, &a);
        if (a) preview.Set(x + column, 8 + y, mix(Rgb{200, 200, 200}, c, a / 255.0));
      }
    }
    x += image.Width() * kScale + 8;
  };
  for (const auto& icon : icons) put(*icon);
  put(cursor);
  Check(preview.SavePng(path), path);
}

void Draw(const std::filesystem::path& folder) {
  const std::filesystem::path bitmaps = folder / "Bitmap";
  const std::filesystem::path preview = folder / "Preview";
  const std::filesystem::path tree_icons = folder / "TreeIcons";
  for (const auto& f : {bitmaps, preview, tree_icons}) std::filesystem::create_directories(f);

  const auto controls = draw_controls_sheet();
  const auto backgrounds = draw_backgrounds_sheet();
  Check(write_bmp((bitmaps / "lyrant_controls.bmp").string(), *controls), "lyrant_controls.bmp");
  Check(write_bmp((bitmaps / "lyrant_backgrounds.bmp").string(), *backgrounds),
        "lyrant_backgrounds.bmp");
  Check(controls->SavePng((preview / "lyrant_controls.png").string()), "lyrant_controls.png");
  Check(backgrounds->SavePng((preview / "lyrant_backgrounds.png").string()),
        "lyrant_backgrounds.png");

  const PanelDefaults defaults = read_panel_defaults();
  const struct {
    LyrantPane page;
    int sub_page;
    const char* name;
  } composites[] = {{LyrantPane::page_a, 0, "panel_a.png"},
                    {LyrantPane::page_b, 0, "panel_b.png"},
                    {LyrantPane::page_b, 1, "panel_b_sub_pages_2.png"},
                    {LyrantPane::page_b, 2, "panel_b_sub_pages_3.png"}};
  for (const auto& composite : composites) {
    const auto panel =
        draw_panel_composite(*controls, *backgrounds, defaults, composite.page, composite.sub_page);
    const std::string path = (preview / composite.name).string();
    Check(panel->SavePng(path), path);
  }

  const auto icons = draw_application_icons();
  std::vector<const Image*> sizes;
  for (const auto& icon : icons) sizes.push_back(icon.get());
  Check(write_ico((folder / "lyrant.ico").string(), sizes), "lyrant.ico");
  int hot_x, hot_y;
  const auto cursor = draw_jack_cursor(&hot_x, &hot_y);
  Check(write_cur((folder / "jack.cur").string(), *cursor, hot_x, hot_y), "jack.cur");
  SaveIconPreview(icons, *cursor, (preview / "icons.png").string());
  Check(write_tree_icons(tree_icons.string()), "the tree icons");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: lyrant_skin <folder> <label font> <plain font> <title font>\n");
    return 2;
  }
  try {
    skin_fonts_open(argv[2], argv[3], argv[4]);
    Draw(argv[1]);
    skin_fonts_close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lyrant_skin: %s\n", e.what());
    return 1;
  }
  return 0;
}
