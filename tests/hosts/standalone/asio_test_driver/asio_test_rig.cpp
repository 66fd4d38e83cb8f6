#include "tests/hosts/standalone/asio_test_driver/asio_test_rig.h"

#include "hosts/standalone/ports/asio/asio_driver_list.h"

#ifdef _WIN32
#include <windows.h>

namespace {

using Entry = long(__stdcall*)();
using ControlEntry = TestAsioControl* (*)();

HMODULE Module() {
  static HMODULE module = LoadLibraryA(LYRANT_TEST_ASIO_DRIVER);
  return module;
}

long Call(const char* entry) {
  auto function = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(Module(), entry)));
  return function ? function() : -1;
}

}  // namespace

AsioTestRig::AsioTestRig(std::vector<std::string>) {
  Call("DllRegisterServer");
  auto entry = reinterpret_cast<ControlEntry>(
      reinterpret_cast<void*>(GetProcAddress(Module(), "LyrantTestAsioControl")));
  control_ = entry ? entry() : nullptr;
  control_->Configure(TestAsioSettings());
}

AsioTestRig::~AsioTestRig() {
  control_->Configure(TestAsioSettings());
  Call("DllUnregisterServer");
}

#else

namespace {

class TestDriverList : public AsioDriverList {
 public:
  explicit TestDriverList(std::vector<std::string> names) : names_(std::move(names)) {}
  std::vector<std::string> GetNames(int max_count) override {
    std::vector<std::string> names = names_;
    if (static_cast<int>(names.size()) > max_count) names.resize(static_cast<size_t>(max_count));
    return names;
  }
  IAsioDriver* Create(const std::string& name) override {
    for (const std::string& listed : names_) {
      if (listed == name) return test_asio_create_driver();
    }
    return nullptr;
  }

 private:
  std::vector<std::string> names_;
};

}  // namespace

AsioTestRig::AsioTestRig(std::vector<std::string> names) {
  auto* list = new TestDriverList(std::move(names));
  installed_ = list;
  asio_set_driver_list(list);
  control_ = test_asio_control();
  control_->Configure(TestAsioSettings());
}

AsioTestRig::~AsioTestRig() {
  asio_set_driver_list(nullptr);
  delete static_cast<TestDriverList*>(installed_);
  control_->Configure(TestAsioSettings());
}

#endif
