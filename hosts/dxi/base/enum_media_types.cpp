#include "hosts/dxi/base/enum_media_types.h"

#include <new>

#include <vfwmsgs.h>

#include "hosts/dxi/base/base_pin.h"
#include "hosts/dxi/base/media_type.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other)
    : CSimpleComObject<IEnumMediaTypes>(L"Media type enumerator", IID_IEnumMediaTypes),
      pin_(pin),
      position_(other ? other->position_ : 0),
      version_(other ? other->version_ : pin->GetMediaTypeVersion()) {
  pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

bool CEnumMediaTypes::OutOfSync() const { return version_ != pin_->GetMediaTypeVersion(); }

HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (!types || (!fetched && count != 1)) return E_POINTER;
  if (fetched) *fetched = 0;
  if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG taken = 0;
  while (taken < count) {
    CMediaType type;
    if (pin_->GetMediaType(position_, &type) != S_OK) break;
    ++position_;
    AM_MEDIA_TYPE* copy = CreateMediaType(&type);
    if (!copy) break;
    types[taken++] = copy;
  }
  if (fetched) *fetched = taken;
  return taken == count ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Skip(ULONG count) {
  if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  for (ULONG i = 0; i < count; ++i) {
    CMediaType type;
    if (pin_->GetMediaType(position_, &type) != S_OK) return S_FALSE;
    ++position_;
  }
  return S_OK;
}

HRESULT CEnumMediaTypes::Reset() {
  version_ = pin_->GetMediaTypeVersion();
  position_ = 0;
  return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** other) {
  if (!other) return E_POINTER;
  if (OutOfSync()) return VFW_E_ENUM_OUT_OF_SYNC;
  *other = new (std::nothrow) CEnumMediaTypes(pin_, this);
  if (!*other) return E_OUTOFMEMORY;
  (*other)->AddRef();
  return S_OK;
}
