#pragma once
// The tests' instrument window without a test around it, for the benchmark programs: the plug-in
// form with its toolbar over a headless application with the instrument.

#include "tests/ui/vek_window_fixture.h"

class BenchWindow : public VekWindowTest {
 public:
  void TestBody() override {}
  bool Open() {
    if (!vek_.StartInstrument()) return false;
    return OpenWindow(false, false, true) != nullptr;
  }
  void Close() { TearDown(); }
  VekWindow* Window() const { return window_.get(); }
};
