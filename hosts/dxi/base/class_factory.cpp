/*
 * Serves COM classes from a table of templates. dxi_get_class_object finds the entry for a class
 * id and wraps it in a CClassFactory, whose CreateInstance calls the entry's create function. The
 * global lock count and the count of living objects together decide whether the DLL may unload.
 * Registration walks the same table and writes or removes the registry keys and filter entries.
 */
#include "hosts/dxi/base/class_factory.h"

#include <new>
#include <string>

namespace {

volatile LONG g_locks = 0;

}  // namespace

CClassFactory::CClassFactory(const CFactoryTemplate* factory_template)
    : CSimpleComObject<IClassFactory>(L"Class factory", IID_IClassFactory),
      template_(factory_template) {}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // An aggregating object must ask for the inner object's own IUnknown.
  if (outer && !IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
  HRESULT result = S_OK;
  CUnknown* instance = template_->create(outer, &result);
  // With no instance, the creator's own failure is passed on; if it reported none, the cause is
  // taken to be lack of memory.
  if (!instance) return FAILED(result) ? result : E_OUTOFMEMORY;
  // The first reference decides: a failed creation or interface query deletes the object.
  instance->NonDelegatingAddRef();
  // The non-delegating calls act on the new object itself even when it is aggregated, where AddRef
  // would go to the outer object. On success the count goes from 1 to 2 and back to 1, the
  // caller's reference.
  if (SUCCEEDED(result)) result = instance->NonDelegatingQueryInterface(iid, object);
  instance->NonDelegatingRelease();
  return result;
}

HRESULT CClassFactory::LockServer(BOOL lock) {
  if (lock) {
    InterlockedIncrement(&g_locks);
  } else {
    InterlockedDecrement(&g_locks);
  }
  return S_OK;
}

// Exchanging 0 for 0 changes nothing and serves as an atomic read: a count of 3 stays 3 and is
// returned.
LONG CClassFactory::LockCount() { return InterlockedCompareExchange(&g_locks, 0, 0); }

HRESULT dxi_get_class_object(const CFactoryTemplate* templates, int count, REFCLSID clsid,
                             REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The interface is checked before the table, so an unsupported one gives E_NOINTERFACE even for
  // an unknown class.
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
    return E_NOINTERFACE;
  }
  for (int i = 0; i < count; ++i) {
    if (!IsEqualCLSID(*templates[i].clsid, clsid)) continue;
    // The factory keeps a pointer into the table, which must therefore outlive it.
    CClassFactory* factory = new (std::nothrow) CClassFactory(&templates[i]);
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    *object = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT dxi_can_unload_now() {
  return CBaseObject::ObjectCount() == 0 && CClassFactory::LockCount() == 0 ? S_OK : S_FALSE;
}

namespace {

// "CLSID\\{...}" of a class.
std::wstring class_key(REFCLSID clsid) {
  // The text form of a GUID takes 38 characters and a terminator, so 64 is ample.
  wchar_t text[64];
  StringFromGUID2(clsid, text, 64);
  return std::wstring(L"CLSID\\") + text;
}

// A null name writes the key's default value. The size is in bytes with the terminator: "Both"
// gives (4 + 1) * 2 = 10.
HRESULT set_string(HKEY key, const wchar_t* name, const std::wstring& value) {
  const LONG status =
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  return HRESULT_FROM_WIN32(status);
}

HRESULT register_server(REFCLSID clsid, const wchar_t* name, const std::wstring& path) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, class_key(clsid).c_str(), 0, nullptr, 0,
                                KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
  // The name becomes a std::wstring here, so it must not be null.
  HRESULT result = set_string(key, nullptr, name);
  HKEY server = nullptr;
  if (SUCCEEDED(result)) {
    status = RegCreateKeyExW(key, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &server,
                             nullptr);
    result = HRESULT_FROM_WIN32(status);
  }
  if (SUCCEEDED(result)) result = set_string(server, nullptr, path);
  if (SUCCEEDED(result)) result = set_string(server, L"ThreadingModel", L"Both");
  if (server) RegCloseKey(server);
  RegCloseKey(key);
  return result;
}

HRESULT unregister_server(REFCLSID clsid) {
  const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, class_key(clsid).c_str());
  // A key that is already gone counts as success, so unregistering twice does no harm.
  return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}

}  // namespace

HRESULT dxi_register_templates(HMODULE module, const CFactoryTemplate* templates, int count,
                               bool registering) {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  // A path that does not fit is cut and reported as MAX_PATH characters, so that length is refused
  // rather than registering a truncated path.
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  for (int i = 0; i < count; ++i) {
    const CFactoryTemplate& entry = templates[i];
    HRESULT result = S_OK;
    if (registering) {
      result = register_server(*entry.clsid, entry.name, std::wstring(path, length));
      // The filter is registered only once its class key is in place; unregistering goes the
      // opposite way.
      if (SUCCEEDED(result) && entry.setup) result = dxi_register_filter(*entry.setup, true);
    } else {
      if (entry.setup) result = dxi_register_filter(*entry.setup, false);
      if (SUCCEEDED(result)) result = unregister_server(*entry.clsid);
    }
    // The walk stops here, with the entries before this one already done.
    if (FAILED(result)) return result;
  }
  return S_OK;
}
