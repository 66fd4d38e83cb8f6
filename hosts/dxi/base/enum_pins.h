#pragma once
// The walk over a filter's pins (IEnumPins). It holds the filter; each pin it hands out carries
// a reference.

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/base/position_enumerator.h"

class CBaseFilter;

class CEnumPins : public CPositionEnumerator<IEnumPins, IPin*, CEnumPins> {
 public:
  // A new walk from the first pin, or a copy of another walk where it stands.
  CEnumPins(CBaseFilter* filter, const CEnumPins* other);
  ~CEnumPins() override;

  LONG Version() const;
  bool Fetch(int position, IPin** pin);
  bool Exists(int position) const;
  CEnumPins* Copy() const;

 private:
  CBaseFilter* filter_;
};
