#pragma once
// A walk by position over what an owner lists (its pins, a pin's media types): Next, Skip, Reset
// and Clone of the COM enumerators. When the owner's list changes while it walks (a new
// version), it answers VFW_E_ENUM_OUT_OF_SYNC until it is reset.
//
// Derived supplies the list: Version() of the owner's list, Fetch(position, &item) that hands
// out one item (with its reference or copy) and Exists(position), and Copy() for Clone.

#include <new>

#include <windows.h>
#include <vfwmsgs.h>

#include "hosts/dxi/base/unknown.h"

template <class Interface, class Item, class Derived>
class CPositionEnumerator : public CSimpleComObject<Interface> {
 public:
  CPositionEnumerator(const wchar_t* name, REFIID iid, int position, LONG version)
      : CSimpleComObject<Interface>(name, iid), position_(position), version_(version) {}

  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item* items, ULONG* fetched) override {
    if (!items || (!fetched && count != 1)) return E_POINTER;
    if (fetched) *fetched = 0;
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG taken = 0;
    while (taken < count && Self().Fetch(position_, &items[taken])) {
      ++position_;
      ++taken;
    }
    if (fetched) *fetched = taken;
    return taken == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    for (ULONG i = 0; i < count; ++i) {
      if (!Self().Exists(position_)) return S_FALSE;
      ++position_;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    version_ = Self().Version();
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(Interface** other) override {
    if (!other) return E_POINTER;
    *other = nullptr;
    if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
    Derived* copy = Self().Copy();
    if (!copy) return E_OUTOFMEMORY;
    copy->AddRef();
    *other = copy;
    return S_OK;
  }

  int Position() const { return position_; }
  LONG ListVersion() const { return version_; }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  bool OutOfSync() { return version_ != Self().Version(); }

  int position_;
  LONG version_;
};
