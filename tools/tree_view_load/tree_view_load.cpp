// Measures how long the toolkit's tree view takes to load rows: creates a window with a
// multi-selection tree, inserts the given number of rows (default 10,000) under the top level
// in one call (each row inserted, then all sorted), and prints the time of the load and of
// clearing the rows again, the best of a few rounds. Run it under Wine with a display.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kiv/controls/kiv_tree_view.h"
#include "kiv/gui/kiv_window.h"

namespace {

class Row : public KivTreeViewItem {
 public:
  Row(KivTreeView* tree, std::string text) : KivTreeViewItem(tree), text_(std::move(text)) {}
  void GetText(std::string& text) override { text = text_; }
  int GetImageIndex() override { return 3; }
  int GetSelectedImageIndex() override { return 11; }

 private:
  std::string text_;
};

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

// Names as a library holds them, in no order: some with leading numbers, most without.
std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(count));
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const unsigned number = (seed >> 8) % 100000;
    names.push_back(i % 5 == 0 ? std::to_string(number % 1000) + " Pad"
                               : "Preset " + std::to_string(number));
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(0, std::atoi(argv[1])) : 10000;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  KivWindow window(nullptr);
  if (!window.Create(nullptr, "Tree view load", KivSize(400, 600), nullptr, nullptr,
                     KivBackground(KivBackground::kWindow))) {
    std::fprintf(stderr, "tree_view_load: no window\n");
    return 1;
  }
  window.Show(true);
  KivTreeView tree;
  if (!tree.Create(&window, KivPoint(0, 0), KivSize(400, 600), 1, "rows", true, true, true)) {
    std::fprintf(stderr, "tree_view_load: no tree view\n");
    return 1;
  }
  const std::vector<std::string> names = Names(count);
  double best_load = 1e30;
  double best_clear = 1e30;
  for (int round = 0; round < rounds; ++round) {
    std::vector<KivTreeViewItem*> rows;
    rows.reserve(names.size());
    LARGE_INTEGER start;
    LARGE_INTEGER loaded;
    LARGE_INTEGER cleared;
    QueryPerformanceCounter(&start);
    for (const std::string& name : names) rows.push_back(new Row(&tree, name));
    tree.InsertChildren(nullptr, rows);
    UpdateWindow(window.GetHandle());
    QueryPerformanceCounter(&loaded);
    tree.ClearAll();
    QueryPerformanceCounter(&cleared);
    best_load = std::min(best_load, Milliseconds(start, loaded));
    best_clear = std::min(best_clear, Milliseconds(loaded, cleared));
  }
  std::printf("%d rows: load %.1f ms, clear %.1f ms (best of %d)\n", count, best_load, best_clear,
              rounds);
  tree.Destroy();
  window.Destroy();
  return 0;
}
