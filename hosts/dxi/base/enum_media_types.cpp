/*
 * Supplies the shared position enumerator with a pin's media types, asking the pin for each
 * position through GetMediaType. A copy takes over the position and list version of the walk it
 * came from.
 */
#include "hosts/dxi/base/enum_media_types.h"

#include "hosts/dxi/base/base_pin.h"
#include "hosts/dxi/base/media_type.h"

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin, const CEnumMediaTypes* other)
    : CPositionEnumerator(L"Media type enumerator", IID_IEnumMediaTypes,
                          other ? other->Position() : 0,
                          other ? other->ListVersion() : pin->GetMediaTypeVersion()),
      pin_(pin) {
  pin_->AddRef();
}

CEnumMediaTypes::~CEnumMediaTypes() { pin_->Release(); }

LONG CEnumMediaTypes::Version() const { return pin_->GetMediaTypeVersion(); }

bool CEnumMediaTypes::Fetch(int position, AM_MEDIA_TYPE** type) {
  CMediaType found;
  // The caller gets a separate heap copy, since found is freed on return. False means the end of
  // the list or a failed allocation.
  if (pin_->GetMediaType(position, &found) != S_OK) return false;
  *type = CreateMediaType(&found);
  return *type != nullptr;
}

bool CEnumMediaTypes::Exists(int position) const {
  CMediaType found;
  return pin_->GetMediaType(position, &found) == S_OK;
}

CEnumMediaTypes* CEnumMediaTypes::Copy() const {
  return new (std::nothrow) CEnumMediaTypes(pin_, this);
}
