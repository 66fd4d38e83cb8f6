#pragma once
// The walk over a filter's pins (IEnumPins). It holds the filter; when pins come or go while it
// walks, it answers VFW_E_ENUM_OUT_OF_SYNC until it is reset.

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/unknown.h"

class CBaseFilter;

class CEnumPins : public CSimpleComObject<IEnumPins> {
 public:
  // A new walk from the first pin, or a copy of another walk where it stands.
  CEnumPins(CBaseFilter* filter, const CEnumPins* other);
  ~CEnumPins() override;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** other) override;

 private:
  bool OutOfSync() const;

  CBaseFilter* filter_;
  int position_;
  LONG version_;
};
