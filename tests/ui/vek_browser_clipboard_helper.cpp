// Another process with a library of its own, for the browser's clipboard test: opens the
// instrument window over a fresh library, stores a preset "Foreign Sound" in a folder, copies it
// with the browser's Copy and leaves the clipboard to the other programs. Prints the row ids it
// copied ("DABA" text) and ends with 0 when all of that worked.

#include <windows.h>

#include <cstdio>
#include <ctime>

#include "kiv/gui/kiv_clipboard.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "tests/support/desktop.h"
#include "tests/ui/vek_window_fixture.h"
#include "ui/browser/vek_browser.h"
#include "ui/commands/vek_command_id.h"

int main() {
  TestRegistry registry;
  LyrantHeadlessVek vek;
  if (!vek.StartInstrument()) return 2;
  int result = 3;
  {
    TestWindow window(&vek, false);
    VekDbTreeTable& tree = vek.GetDatabase()->Tree();
    window.instrument_row = tree.GetByTypeAndItem(VekDbTree::eInstrument, 1);
    if (window.Create(nullptr, "Other library", VekWindow::DefaultEditorSize(), nullptr, nullptr,
                      KivBackground(KivBackground::kFace)) &&
        window.Initialize(vek.GetDatabase(), false)) {
      window.Show(true);
      const KivDbRowPtr folder = tree.CreateItem("Elsewhere", VekDbTree::eFolder, 0,
                                                 window.instrument_row->GetId(), true);
      std::tm now = {};
      const KivDbRowPtr preset = vek.GetDatabase()->Presets().Create(
          folder->GetId(), "Foreign Sound", "", "", "", "gain=1", now, now, 1);
      const KivDbRowPtr node = tree.GetByTypeAndItem(VekDbTree::ePreset, preset->GetId());
      window.GetBrowser()->RevealRow(node);
      desktop::Pump();
      if (window.DoCommand(ID_EDIT_COPY)) {
        std::printf("%s\n", window.GetBrowser()->IdTextOf({node}).c_str());
        result = 0;
      }
      // The copied data stays on the clipboard when this process has gone.
      KivClipboard::Instance().Shutdown();
      window.Destroy();
    }
  }
  vek.Shutdown();
  LyrantSprites::ReleaseInstance();
  return result;
}
