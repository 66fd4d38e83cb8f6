#include "hosts/dxi/base/class_factory.h"

#include <new>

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
  if (!instance) return FAILED(result) ? result : E_OUTOFMEMORY;
  // The first reference decides: a failed creation or interface query deletes the object.
  instance->NonDelegatingAddRef();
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

LONG CClassFactory::LockCount() { return InterlockedCompareExchange(&g_locks, 0, 0); }

HRESULT dxi_get_class_object(const CFactoryTemplate* templates, int count, REFCLSID clsid,
                             REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory)) {
    return E_NOINTERFACE;
  }
  for (int i = 0; i < count; ++i) {
    if (!IsEqualCLSID(*templates[i].clsid, clsid)) continue;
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
