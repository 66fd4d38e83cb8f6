#pragma once
// The walk over a pin's own media types (IEnumMediaTypes). It holds the pin; each type it hands
// out is the caller's to free (DeleteMediaType).

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/position_enumerator.h"

class CBasePin;

class CEnumMediaTypes
    : public CPositionEnumerator<IEnumMediaTypes, AM_MEDIA_TYPE*, CEnumMediaTypes> {
 public:
  CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other);
  ~CEnumMediaTypes() override;

  LONG Version() const;
  bool Fetch(int position, AM_MEDIA_TYPE** type);
  bool Exists(int position) const;
  CEnumMediaTypes* Copy() const;

 private:
  CBasePin* pin_;
};
