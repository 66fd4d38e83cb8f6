#pragma once
// The classes a DLL serves through COM: a table of templates (name, class id, how to create an
// instance, and the filter's registration data), the class factory COM asks for each, and the
// answers of the DLL's entry points DllGetClassObject and DllCanUnloadNow.

#include <windows.h>
#include <unknwn.h>

#include "hosts/dxi/base/base_filter.h"
#include "hosts/dxi/base/unknown.h"

// Creates an instance (aggregated by outer when given); sets result on failure. The object has
// no reference yet.
using CreateInstanceFunction = CUnknown* (*)(IUnknown* outer, HRESULT* result);

struct CFactoryTemplate {
  const wchar_t* name;
  const CLSID* clsid;
  CreateInstanceFunction create;
  const AMOVIESETUP_FILTER* setup;  // null for classes that are no filter
};

class CClassFactory : public CSimpleComObject<IClassFactory> {
 public:
  explicit CClassFactory(const CFactoryTemplate* factory_template);

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

  // Locks the DLL's clients hold.
  static LONG LockCount();

 private:
  const CFactoryTemplate* template_;
};

// DllGetClassObject over a table: a factory for the class, CLASS_E_CLASSNOTAVAILABLE for any
// other.
HRESULT dxi_get_class_object(const CFactoryTemplate* templates, int count, REFCLSID clsid,
                             REFIID iid, void** object);
// DllCanUnloadNow: S_OK once no object is alive and no client holds a lock, else S_FALSE.
HRESULT dxi_can_unload_now();
// The registration of a table: each class as an in-process server of the module (its class key
// with the module's path and the threading model "Both") and each filter with the filter mapper;
// or all of it taken out again (filters first). The first failure is answered. COM must be
// initialised on the calling thread.
HRESULT dxi_register_templates(HMODULE module, const CFactoryTemplate* templates, int count,
                               bool registering);
