#pragma once
// The test ASIO driver installed for a test. In the Windows build the driver's COM server is
// registered in the Wine prefix for the test's duration (and the port finds it through the
// registry, as any driver); in the native build a driver list of the test's own offers it under
// each of the given names.

#include <string>
#include <vector>

#include "tests/hosts/standalone/asio_test_driver/test_asio_driver.h"

class AsioTestRig {
 public:
  // The names the driver is listed under (the Windows build registers the first one only).
  explicit AsioTestRig(std::vector<std::string> names = {"Lyrant Test ASIO"});
  ~AsioTestRig();
  AsioTestRig(const AsioTestRig&) = delete;
  AsioTestRig& operator=(const AsioTestRig&) = delete;

  TestAsioControl& Control() { return *control_; }
  // Settings with the driver's name in place.
  void Configure(const TestAsioSettings& settings) { control_->Configure(settings); }

 private:
  TestAsioControl* control_ = nullptr;
  void* installed_ = nullptr;
};
