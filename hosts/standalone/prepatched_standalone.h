#pragma once
// The most-derived application class of the standalone program: it fixes the document class
// and the main window class of the program.

#include <new>

#include "hosts/standalone/vek_standalone.h"

template <class Document, class Window>
class PrepatchedStandalone : public VekStandalone {
 public:
  SynthDocument* CreateDocument() override { return new (std::nothrow) Document(); }
  VekWindowStandalone* CreateMainWindow() override { return new (std::nothrow) Window(this); }
};
