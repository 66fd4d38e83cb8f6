// The test ASIO driver as an in-process COM server, registered as an installed ASIO driver:
// DllRegisterServer writes its class under HKEY_CLASSES_ROOT\CLSID and its name under
// HKEY_LOCAL_MACHINE\SOFTWARE\ASIO, as a driver's installer would; the class factory makes the
// driver object for the class id, which is also the interface asked for. Tests reach the driver
// through the exported LyrantTestAsioControl.

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <string>

#include "tests/hosts/standalone/asio_test_driver/test_asio_driver.h"

namespace {

// {6A3C1E52-9B47-4C1D-8E21-5F0B7D3A9C64}
const CLSID kDriverClass = {0x6a3c1e52, 0x9b47, 0x4c1d,
                            {0x8e, 0x21, 0x5f, 0x0b, 0x7d, 0x3a, 0x9c, 0x64}};
constexpr char kClassText[] = "{6A3C1E52-9B47-4C1D-8E21-5F0B7D3A9C64}";
constexpr char kDriverName[] = "Lyrant Test ASIO";

HMODULE g_module = nullptr;
std::atomic<long> g_locks{0};

class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (iid != kDriverClass && iid != IID_IUnknown) return E_NOINTERFACE;
    IAsioDriver* driver = test_asio_create_driver();
    if (!driver) return E_FAIL;
    *object = driver;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory g_factory;

bool SetText(HKEY root, const std::string& key, const char* name, const std::string& value) {
  return RegSetKeyValueA(root, key.c_str(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) g_module = instance;
  return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID id, REFIID iid, void** object) {
  if (id != kDriverClass) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(iid, object);
}

HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(g_module, path, MAX_PATH);
  const std::string server = std::string("CLSID\\") + kClassText + "\\InprocServer32";
  const std::string driver = std::string("SOFTWARE\\ASIO\\") + kDriverName;
  const bool registered = SetText(HKEY_CLASSES_ROOT, server, nullptr, path) &&
                          SetText(HKEY_CLASSES_ROOT, server, "ThreadingModel", "Both") &&
                          SetText(HKEY_LOCAL_MACHINE, driver, "CLSID", kClassText) &&
                          SetText(HKEY_LOCAL_MACHINE, driver, "Description", kDriverName);
  return registered ? S_OK : E_FAIL;
}

HRESULT WINAPI DllUnregisterServer() {
  RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kClassText).c_str());
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\ASIO\\") + kDriverName).c_str());
  return S_OK;
}

TestAsioControl* LyrantTestAsioControl() { return test_asio_control(); }

}  // extern "C"
