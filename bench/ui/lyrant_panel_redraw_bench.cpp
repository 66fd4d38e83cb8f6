// What a full redraw of the instrument panel costs: the window over a headless application with
// the instrument, its panel invalidated as a whole and painted at once, many times for each page;
// the mean and the slowest time per redraw printed in milliseconds (the goal is under 5 ms).
// Run under Wine: `wine lyrant_panel_redraw_bench.exe [redraws]`.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench/ui/bench_clock.h"
#include "tests/support/desktop.h"
#include "bench/ui/bench_window.h"
#include "ui/panel/lyrant_player.h"

int main(int argc, char** argv) {
  const int redraws = argc > 1 ? std::atoi(argv[1]) : 200;
  BenchWindow window;
  if (!window.Open()) {
    std::fprintf(stderr, "the window could not be opened\n");
    return 1;
  }
  desktop::Pump(500);
  auto* ui = dynamic_cast<LyrantDocumentUi*>(window.Window()->GetCurrentDocumentUi());
  auto* player = ui ? dynamic_cast<LyrantPlayer*>(ui->GetPlayer()) : nullptr;
  if (!player) return 1;
  const HWND handle = window.Window()->GetHandle();
  for (int page = 0; page < 2; ++page) {
    if (player->GetCurrentPanel() != page) player->SwitchPanels();
    UpdateWindow(handle);
    double total = 0, slowest = 0;
    for (int i = 0; i < redraws; ++i) {
      const double start = bench_now();
      player->Invalidate(nullptr, false);
      UpdateWindow(handle);
      const double took = bench_now() - start;
      total += took;
      slowest = std::max(slowest, took);
    }
    std::printf("page %c: %d full redraws, mean %.3f ms, slowest %.3f ms\n", page == 0 ? 'A' : 'B',
                redraws, 1000.0 * total / redraws, 1000.0 * slowest);
  }
  // What parts cost: one knob's rectangle alone, and the panel without its pages.
  const auto measure = [&](const char* what, const KivRectangle* area) {
    double total = 0;
    for (int i = 0; i < redraws; ++i) {
      const double start = bench_now();
      player->Invalidate(area, false);
      UpdateWindow(handle);
      total += bench_now() - start;
    }
    std::printf("%s: mean %.3f ms\n", what, 1000.0 * total / redraws);
  };
  const KivRectangle knob(584, 10, 604, 30);
  measure("one knob's rectangle", &knob);
  player->GetPage(player->GetCurrentPanel())->Show(false);
  measure("the panel without its page", nullptr);
  window.Close();
  return 0;
}
