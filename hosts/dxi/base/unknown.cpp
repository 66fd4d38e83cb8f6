/*
 * Keeps the count of live objects and the identity and lifetime of each CUnknown. The constructor
 * fixes the owner that interface calls go through, while the non-delegating methods work on this
 * object's own count. That count starts at zero, so the creator must take the first reference.
 */
#include "hosts/dxi/base/unknown.h"

namespace {

volatile LONG g_objects = 0;

}  // namespace

CBaseObject::CBaseObject(const wchar_t* name) : name_(name) { InterlockedIncrement(&g_objects); }

CBaseObject::~CBaseObject() { InterlockedDecrement(&g_objects); }

// Exchanging zero for zero changes nothing and yields an atomic read.
LONG CBaseObject::ObjectCount() { return InterlockedCompareExchange(&g_objects, 0, 0); }

// The cast relies on INonDelegatingUnknown declaring its three methods in IUnknown's order, which
// gives both the same vtable layout.
CUnknown::CUnknown(const wchar_t* name, IUnknown* outer)
    : CBaseObject(name),
      owner_(outer ? outer
                   : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown)) {
    return GetInterface(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)),
                        object);
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&ref_count_));
}

ULONG CUnknown::NonDelegatingRelease() {
  const LONG count = InterlockedDecrement(&ref_count_);
  if (count == 0) {
    // A release the destructor causes (an interface handed to a member) must not delete twice.
    ref_count_ = 1;
    delete this;
    return 0;
  }
  return static_cast<ULONG>(count > 0 ? count : 1);
}

HRESULT GetInterface(IUnknown* unknown, void** object) {
  if (!object) return E_POINTER;
  *object = unknown;
  unknown->AddRef();
  return S_OK;
}
