#include "hosts/dxi/base/enum_pins.h"

#include <new>

#include <vfwmsgs.h>

#include "hosts/dxi/base/base_filter.h"
#include "hosts/dxi/base/base_pin.h"

CEnumPins::CEnumPins(CBaseFilter* filter, const CEnumPins* other)
    : CSimpleComObject<IEnumPins>(L"Pin enumerator", IID_IEnumPins),
      filter_(filter),
      position_(other ? other->position_ : 0),
      version_(other ? other->version_ : filter->GetPinVersion()) {
  filter_->AddRef();
}

CEnumPins::~CEnumPins() { filter_->Release(); }

bool CEnumPins::OutOfSync() const { return version_ != filter_->GetPinVersion(); }

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (!pins || (!fetched && count != 1)) return E_POINTER;
  if (fetched) *fetched = 0;
  if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  CAutoLock lock(filter_->Lock());
  ULONG taken = 0;
  while (taken < count && position_ < filter_->GetPinCount()) {
    CBasePin* pin = filter_->GetPin(position_++);
    if (!pin) break;
    pin->AddRef();
    pins[taken++] = pin;
  }
  if (fetched) *fetched = taken;
  return taken == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
  if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  const int left = filter_->GetPinCount() - position_;
  if (count > static_cast<ULONG>(left > 0 ? left : 0)) return S_FALSE;
  position_ += static_cast<int>(count);
  return S_OK;
}

HRESULT CEnumPins::Reset() {
  version_ = filter_->GetPinVersion();
  position_ = 0;
  return S_OK;
}

HRESULT CEnumPins::Clone(IEnumPins** other) {
  if (!other) return E_POINTER;
  if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  *other = new (std::nothrow) CEnumPins(filter_, this);
  if (!*other) return E_OUTOFMEMORY;
  (*other)->AddRef();
  return S_OK;
}
