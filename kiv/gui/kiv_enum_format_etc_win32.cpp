/*
 * Walks a private copy of a provider's format ids on behalf of OLE. Create returns the enumerator
 * with one reference, and the last Release deletes it. Next, Skip and Reset move a shared
 * position, from which Clone starts its copy.
 */
#include "kiv/gui/kiv_enum_format_etc.h"

#include <new>

CEnumFormatEtc* CEnumFormatEtc::Create(const std::vector<uint16_t>& ids, ULONG position) {
  CEnumFormatEtc* enumerator = nullptr;
  try {
    enumerator = new CEnumFormatEtc(ids, position);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  // The count starts at 0, so this makes the caller's reference.
  enumerator->AddRef();
  return enumerator;
}

CEnumFormatEtc::CEnumFormatEtc(const std::vector<uint16_t>& ids, ULONG position)
    : position_(position), ids_(ids) {}

STDMETHODIMP CEnumFormatEtc::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumFORMATETC)) {
    *object = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumFormatEtc::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) CEnumFormatEtc::Release() {
  const LONG count = --references_;
  if (count <= 0) delete this;
  return count < 0 ? 0 : static_cast<ULONG>(count);
}

STDMETHODIMP CEnumFormatEtc::Next(ULONG count, FORMATETC* records, ULONG* fetched) {
  // The fetched count may be omitted only when a single record is asked for, because the result
  // code then says whether it was written.
  if (ids_.empty() || !records || (!fetched && count != 1)) return S_FALSE;
  if (position_ >= ids_.size()) {
    if (fetched) *fetched = 0;
    return S_FALSE;
  }
  ULONG written = 0;
  // With three ids and the position at 1, a request for 5 writes 2 records, sets fetched to 2 and
  // returns S_FALSE.
  while (written < count && position_ < ids_.size()) {
    FORMATETC& record = records[written++];
    record.cfFormat = ids_[position_++];
    record.ptd = nullptr;
    record.dwAspect = DVASPECT_CONTENT;
    record.lindex = -1;
    record.tymed = TYMED_HGLOBAL;
  }
  if (fetched) *fetched = written;
  return written == count ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumFormatEtc::Skip(ULONG count) {
  // With five ids and the position at 3, skipping 2 reaches the end, while skipping 3 is refused.
  if (count > ids_.size() - position_) return S_FALSE;
  position_ += count;
  return S_OK;
}

STDMETHODIMP CEnumFormatEtc::Reset() {
  position_ = 0;
  return S_OK;
}

// The copy has its own ids and position, so the two enumerators advance independently.
STDMETHODIMP CEnumFormatEtc::Clone(IEnumFORMATETC** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = Create(ids_, position_);
  return *copy ? S_OK : E_OUTOFMEMORY;
}
