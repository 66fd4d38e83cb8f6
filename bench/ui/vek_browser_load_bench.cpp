// How long the library browser takes to show a large library: the instrument window over a
// headless application whose library holds a folder of 5,000 presets (or the count given), stored
// as open; the browser's whole tree is built again and the time printed, the best of a few
// rounds, and so is the time to open the folder from closed.
// Run under Wine: `wine vek_browser_load_bench.exe [items]`.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "library/kiv_db.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "bench/ui/bench_clock.h"
#include "tests/support/desktop.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/browser/vek_browser.h"
#include "ui/browser/vek_browser_item.h"

namespace {

class LoadWindow : public VekWindowTest {
 public:
  void TestBody() override {}
  VekDb& Db() { return *vek_.GetDatabase(); }
  bool Start() { return vek_.StartInstrument(); }
  KivDbRowPtr Instrument() { return Db().Tree().GetByTypeAndItem(VekDbTree::eInstrument, 1); }
  VekBrowser* Open() {
    TestWindow* window = OpenWindow(false, false, false, Instrument());
    return window ? window->GetBrowser() : nullptr;
  }
  void Close() { TearDown(); }
  VekWindow* Window() const { return window_.get(); }
};

}  // namespace

int main(int argc, char** argv) {
  const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
  LoadWindow bench;
  if (!bench.Start()) return 1;
  // The items, stored once as one unit of work.
  KivDbRowPtr folder;
  {
    VekDbTreeTable& tree = bench.Db().Tree();
    KivDbTransaction unit(bench.Db());
    folder = tree.CreateItem("Many", VekDbTree::eFolder, 0, bench.Instrument()->GetId(), true);
    std::tm now = {};
    for (int i = 0; i < items; ++i) {
      bench.Db().Presets().Create(folder->GetId(), "Preset " + std::to_string(i), "", "", "",
                                  "gain=1", now, now, 1);
    }
    unit.Commit();
  }
  const double open_start = bench_now();
  VekBrowser* browser = bench.Open();
  const double open_time = bench_now() - open_start;
  if (!browser) return 2;
  double best_build = 1e9;
  double best_open = 1e9;
  for (int round = 0; round < 5; ++round) {
    double start = bench_now();
    browser->RefreshChildren(nullptr);
    best_build = std::min(best_build, bench_now() - start);
    VekBrowserItem* shown = browser->FindItem(folder->GetId());
    if (!shown) return 3;
    shown->SetCollapsed();
    browser->GetTreeView()->RemoveChildren(shown);
    start = bench_now();
    browser->GetTreeView()->Expand(shown);
    best_open = std::min(best_open, bench_now() - start);
  }
  desktop::Pump();
  std::printf("%d items: window opened with the browser in %.0f ms; the browser's tree built in "
              "%.0f ms; the folder opened in %.0f ms (best of 5)\n",
              items, open_time * 1000, best_build * 1000, best_open * 1000);
  desktop::SaveScreenshot(bench.Window()->GetHandle(), "vek_browser_5000_items");
  bench.Close();
  return 0;
}
