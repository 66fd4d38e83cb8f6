#pragma once
// The most-derived application class of the standalone program: it fixes the document class,
// the main window class and the sprite set of the program, and frees the process's sprites
// once the window that drew them is gone.

#include <new>

#include "hosts/standalone/vek_standalone.h"

template <class Document, class Window, class Sprites>
class PrepatchedStandalone : public VekStandalone {
 public:
  ~PrepatchedStandalone() override {
    CloseMainWindow();
    Sprites::ReleaseInstance();
  }
  SynthDocument* CreateDocument() override { return new (std::nothrow) Document(); }
  VekWindowStandalone* CreateMainWindow() override { return new (std::nothrow) Window(this); }
};
