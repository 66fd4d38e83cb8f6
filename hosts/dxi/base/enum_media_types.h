#pragma once
// The walk over a pin's own media types (IEnumMediaTypes). It holds the pin; when the pin's
// list changes while it walks, it answers VFW_E_ENUM_OUT_OF_SYNC until it is reset. Each type
// handed out is the caller's to free (DeleteMediaType).

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/unknown.h"

class CBasePin;

class CEnumMediaTypes : public CSimpleComObject<IEnumMediaTypes> {
 public:
  CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other);
  ~CEnumMediaTypes() override;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** other) override;

 private:
  bool OutOfSync() const;

  CBasePin* pin_;
  int position_;
  LONG version_;
};
