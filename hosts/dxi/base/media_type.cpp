/*
 * Manages the memory behind AM_MEDIA_TYPE: the format block, allocated with CoTaskMemAlloc, and
 * the reference in pUnk. CMediaType owns both and builds on the free functions, which do the same
 * for plain structures passed through COM.
 */
#include "hosts/dxi/base/media_type.h"

#include <cstring>

namespace {

// Overwrites the pointers without freeing them, so whatever they own must be released first.
void zero(AM_MEDIA_TYPE& type) {
  std::memset(&type, 0, sizeof type);
  type.bFixedSizeSamples = TRUE;
  type.lSampleSize = 1;
}

bool matches(REFGUID partial, REFGUID full) {
  // Only the partial side has wildcards: GUID_NULL there fits anything, while GUID_NULL in the
  // full type fits only itself.
  return IsEqualGUID(partial, GUID_NULL) || IsEqualGUID(partial, full);
}

}  // namespace

CMediaType::CMediaType() { zero(*this); }

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) {
  // Set frees the old contents first, so the pointers must be null before it runs. A failed copy
  // leaves the type empty.
  zero(*this);
  Set(type);
}

CMediaType::CMediaType(const CMediaType& other)
    : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType& CMediaType::operator=(const CMediaType& other) {
  if (this != &other) Set(other);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  if (this != &type) Set(type);
  return *this;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  // Without this check a self-assignment would free the format block before copying it.
  if (&type == this) return S_OK;
  FreeMediaType(*this);
  const HRESULT result = CopyMediaType(this, &type);
  if (FAILED(result)) zero(*this);
  return result;
}

void CMediaType::Clear() {
  FreeMediaType(*this);
  zero(*this);
}

BYTE* CMediaType::AllocFormatBuffer(ULONG size) {
  if (cbFormat == size && pbFormat) {
    std::memset(pbFormat, 0, size);
    return pbFormat;
  }
  // Size 0 still allocates one byte, so null can only mean failure. The old block is freed after
  // the new one exists and survives a failed allocation.
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(size ? size : 1));
  if (!block) return nullptr;
  std::memset(block, 0, size);
  CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = size;
  return block;
}

bool CMediaType::SetFormat(const void* format, ULONG size) {
  // The buffer is zeroed or replaced before the copy, so format must not point into the current
  // block.
  BYTE* block = AllocFormatBuffer(size);
  if (!block) return false;
  if (size) std::memcpy(block, format, size);
  return true;
}

bool CMediaType::MatchesPartial(const AM_MEDIA_TYPE& partial) const {
  if (!matches(partial.majortype, majortype) || !matches(partial.subtype, subtype)) return false;
  // With no format type given, the format block is not compared at all.
  if (IsEqualGUID(partial.formattype, GUID_NULL)) return true;
  if (!IsEqualGUID(partial.formattype, formattype) || partial.cbFormat != cbFormat) return false;
  return cbFormat == 0 || std::memcmp(partial.pbFormat, pbFormat, cbFormat) == 0;
}

bool CMediaType::IsPartiallySpecified(const AM_MEDIA_TYPE& type) {
  return IsEqualGUID(type.majortype, GUID_NULL) || IsEqualGUID(type.subtype, GUID_NULL) ||
         IsEqualGUID(type.formattype, GUID_NULL);
}

// Sample size, the flags and pUnk take no part in the comparison.
bool operator==(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  return IsEqualGUID(a.majortype, b.majortype) && IsEqualGUID(a.subtype, b.subtype) &&
         IsEqualGUID(a.formattype, b.formattype) && a.cbFormat == b.cbFormat &&
         (a.cbFormat == 0 || std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  // The plain assignment has copied the source's pointers, so the target needs its own block. Its
  // former contents are not freed.
  if (source->cbFormat && source->pbFormat) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (!target->pbFormat) {
      target->cbFormat = 0;
      // No reference was added yet, so the pointer is cleared to keep a later FreeMediaType from
      // releasing the source's.
      target->pUnk = nullptr;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
    target->cbFormat = 0;
  }
  if (target->pUnk) target->pUnk->AddRef();
  return S_OK;
}

// Frees what the structure owns but not the structure; with the pointers nulled, a second call
// does nothing.
void FreeMediaType(AM_MEDIA_TYPE& type) {
  CoTaskMemFree(type.pbFormat);
  type.pbFormat = nullptr;
  type.cbFormat = 0;
  if (type.pUnk) {
    type.pUnk->Release();
    type.pUnk = nullptr;
  }
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  AM_MEDIA_TYPE* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!type) return nullptr;
  if (FAILED(CopyMediaType(type, source))) {
    // A failed copy owns nothing, so only the structure itself has to be freed.
    CoTaskMemFree(type);
    return nullptr;
  }
  return type;
}

void DeleteMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return;
  FreeMediaType(*type);
  CoTaskMemFree(type);
}
