#pragma once
// The plug-in window of a prepatched instrument: its document UI, its toolbar on the process's
// sprites, its importer, and the instrument's row of the library tree. Windows build.

#include "hosts/vst/editor/vek_window_vst.h"
#include "vek/vek_library_rows.h"

template <class DocumentUi, class Sprites, class Toolbar, class Importer>
class PrepatchedWindowVst : public VekWindowVst {
 public:
  static constexpr char kTitle[] = "Lyrant ZR-3";
  // The instrument's item in the library tree.
  static constexpr int kInstrumentItem = 1;

  using VekWindowVst::VekWindowVst;

  bool Open(HWND parent) override { return CreateInParent(parent, kTitle, 0); }

 protected:
  KivDbRowPtr GetInstrumentRow() override {
    return vek_find_node(GetDatabase(), VekDbTree::eInstrument, kInstrumentItem);
  }
  SynthDocumentUi* CreateDocumentUi() override { return new DocumentUi(); }
  KivToolbar* CreateToolbar() override { return new Toolbar(Sprites::Instance()); }
  VekImport* CreateImporter() override { return new Importer(); }
};
