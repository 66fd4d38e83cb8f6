#pragma once
// The standalone program's window for a prepatched instrument: its document UI, its toolbar on
// the process's sprites, its importer and the instrument's row of the library tree; the
// instrument window's default size. Windows build.

#include <new>

#include "hosts/standalone/vek_window_standalone.h"
#include "vek/vek_library_rows.h"

template <class DocumentUi, class Sprites, class Toolbar, class Importer>
class PrepatchedWindowStandalone : public VekWindowStandalone {
 public:
  // The instrument's item in the library tree.
  static constexpr int kInstrumentItem = 1;

  using VekWindowStandalone::VekWindowStandalone;

  bool Open(bool show) override {
    return Create(show, SavedPosition(), VekWindow::DefaultEditorSize(), kTitle, kIconName,
                  kWindowFlags);
  }

 protected:
  KivDbRowPtr GetInstrumentRow() override {
    return vek_find_node(GetDatabase(), VekDbTree::eInstrument, kInstrumentItem);
  }
  SynthDocumentUi* CreateDocumentUi() override { return new (std::nothrow) DocumentUi(); }
  KivToolbar* CreateToolbar() override { return new (std::nothrow) Toolbar(Sprites::Instance()); }
  VekImport* CreateImporter() override { return new (std::nothrow) Importer(); }
};
