/*
 * Supplies the shared position enumerator with a filter's pins, looked up by position. The filter
 * is held for the life of the walk.
 */
#include "hosts/dxi/base/enum_pins.h"

#include "hosts/dxi/base/base_filter.h"
#include "hosts/dxi/base/base_pin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* other)
    : CPositionEnumerator(L"Pin enumerator", IID_IEnumPins, other ? other->Position() : 0,
                          other ? other->ListVersion() : filter->GetPinVersion()),
      filter_(filter) {
  filter_->AddRef();
}

CEnumPins::~CEnumPins() { filter_->Release(); }

LONG CEnumPins::Version() const { return filter_->GetPinVersion(); }

bool CEnumPins::Fetch(int position, IPin** pin) {
  // The lock spans the count check, the lookup and the AddRef, so they act together for code that
  // changes the pins under the same lock.
  CAutoLock lock(filter_->Lock());
  CBasePin* found = position < filter_->GetPinCount() ? filter_->GetPin(position) : nullptr;
  if (!found) return false;
  found->AddRef();
  *pin = found;
  return true;
}

bool CEnumPins::Exists(int position) const { return position < filter_->GetPinCount(); }

CEnumPins* CEnumPins::Copy() const { return new (std::nothrow) CEnumPins(filter_, this); }
