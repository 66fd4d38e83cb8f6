/*
 * Serves byte blocks, stored per clipboard format, to OLE as global memory. The toolkit fills the
 * map through SetBytes or SetText; a receiver then lists the formats, queries them and fetches
 * copies through the COM methods, with Find checking each fetch. The same object steers the drag
 * as its drop source. Its life is governed by the reference count, which Create starts at one.
 */
#include "kiv/gui/kiv_provider_data_object.h"

#include <shlobj.h>

#include <cstring>
#include <new>

#include "kiv/gui/kiv_enum_format_etc.h"

KivDataObject* KivProviderDataObject::Create() {
  auto* provider = new (std::nothrow) KivProviderDataObject;
  if (!provider) return nullptr;
  // The count starts at zero, so this is the caller's reference, to be given back through
  // kiv_data_object_release.
  provider->AddRef();
  return provider;
}

STDMETHODIMP KivProviderDataObject::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  // IUnknown is reached through two bases; answering with the IDataObject one each time keeps the
  // object's COM identity the same. The casts matter, as the two interfaces lie at different
  // addresses.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
    *object = static_cast<IDataObject*>(this);
  } else if (IsEqualIID(iid, IID_IDropSource)) {
    *object = static_cast<IDropSource*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) KivProviderDataObject::AddRef() { return ++references_; }

STDMETHODIMP_(ULONG) KivProviderDataObject::Release() {
  // The count is copied first because the member is gone after the delete.
  const LONG count = --references_;
  if (count <= 0) delete this;
  return count < 0 ? 0 : static_cast<ULONG>(count);
}

// The block returned points into the map and holds only until that format is set again or erased.
HRESULT KivProviderDataObject::Find(const FORMATETC* format,
                                    const std::vector<uint8_t>** block) const {
  if (format->lindex != -1) return DV_E_LINDEX;
  // tymed is a set of flags, so a request that also allows other media passes as long as global
  // memory is among them.
  if (!(format->tymed & TYMED_HGLOBAL) || format->dwAspect != DVASPECT_CONTENT) {
    return DV_E_TYMED;
  }
  auto found = formats_.find(format->cfFormat);
  if (found == formats_.end()) return DV_E_FORMATETC;
  *block = &found->second;
  return S_OK;
}

STDMETHODIMP KivProviderDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  const std::vector<uint8_t>* block = nullptr;
  const HRESULT found = Find(format, &block);
  if (found != S_OK) return found;
  // A block of at least one byte: an empty global block cannot be locked.
  HGLOBAL memory =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, block->empty() ? 1 : block->size());
  // From here to the unlock each failure leaves the medium untouched and frees what was allocated.
  if (!memory) return STG_E_MEDIUMFULL;
  void* bytes = GlobalLock(memory);
  if (!bytes) {
    GlobalFree(memory);
    return STG_E_MEDIUMFULL;
  }
  if (!block->empty()) std::memcpy(bytes, block->data(), block->size());
  GlobalUnlock(memory);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = memory;
  // With no release object named, the receiver owns the memory and frees it with ReleaseStgMedium.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

STDMETHODIMP KivProviderDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  if (!format || !medium) return E_INVALIDARG;
  // The caller has already supplied the memory, so exactly one medium must be named on both sides,
  // unlike in GetData.
  if (format->tymed != TYMED_HGLOBAL || medium->tymed != TYMED_HGLOBAL) return DV_E_TYMED;
  const std::vector<uint8_t>* block = nullptr;
  const HRESULT found = Find(format, &block);
  if (found != S_OK) return found;
  if (!medium->hGlobal) return E_INVALIDARG;
  // The block must fit whole, nothing is written otherwise; the memory stays the caller's.
  if (GlobalSize(medium->hGlobal) < block->size()) return STG_E_MEDIUMFULL;
  void* bytes = GlobalLock(medium->hGlobal);
  if (!bytes) return E_OUTOFMEMORY;
  if (!block->empty()) std::memcpy(bytes, block->data(), block->size());
  GlobalUnlock(medium->hGlobal);
  return S_OK;
}

STDMETHODIMP KivProviderDataObject::QueryGetData(FORMATETC* format) {
  if (!format) return E_INVALIDARG;
  if (format->lindex != -1) return DV_E_LINDEX;
  if (!(format->tymed & TYMED_HGLOBAL) || !(format->dwAspect & DVASPECT_CONTENT)) {
    return DV_E_TYMED;
  }
  return formats_.count(format->cfFormat) ? S_OK : DV_E_FORMATETC;
}

STDMETHODIMP KivProviderDataObject::GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) {
  if (!in || !out) return E_INVALIDARG;
  *out = *in;
  // The blocks do not depend on a target device, which the null device and the return code tell
  // the caller.
  out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

STDMETHODIMP KivProviderDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

STDMETHODIMP KivProviderDataObject::EnumFormatEtc(DWORD direction,
                                                  IEnumFORMATETC** enumerator) {
  if (!enumerator) return E_INVALIDARG;
  *enumerator = nullptr;
  // Formats are listed for reading only, in line with SetData, which takes nothing from outside.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<uint16_t> ids;
  // The map is sorted, so the formats come by ascending number and not in the order they were
  // stored.
  for (const auto& entry : formats_) ids.push_back(entry.first);
  *enumerator = CEnumFormatEtc::Create(ids, 0);
  return *enumerator ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP KivProviderDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) {
  return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP KivProviderDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }

STDMETHODIMP KivProviderDataObject::EnumDAdvise(IEnumSTATDATA** enumerator) {
  if (enumerator) *enumerator = nullptr;
  return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP KivProviderDataObject::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  // Escape is tested first and so wins even if the button is released at the same moment.
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  if (key_state & MK_LBUTTON) return S_OK;
  return DRAGDROP_S_DROP;
}

STDMETHODIMP KivProviderDataObject::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

bool KivProviderDataObject::SetBytes(int, const KivClipboardFormat& format, const void* data,
                                     size_t size) {
  // Null data is accepted with size 0 and stores an empty block in an ordinary format.
  if (!data && size > 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t>& block = formats_[format.id];
  block.clear();
  if (format.id == CF_HDROP) {
    // The names (UTF-8, each ended by a zero) go into a UTF-16 list, which holds any name.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                          reinterpret_cast<const char*>(bytes),
                                          static_cast<int>(size), nullptr, 0);
    // Zero units are an error only if there was input, since converting no bytes gives 0 as well.
    // The erase also drops any earlier block, so a failed call leaves the format unoffered; the
    // reference to the block is dead after it.
    if (size > 0 && units <= 0) {
      formats_.erase(format.id);
      return false;
    }
    std::vector<wchar_t> names(static_cast<size_t>(units) + 1, L'\0');  // the list's end
    if (units > 0) {
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                          static_cast<int>(size), names.data(), units);
    }
    // The block is header plus names: C:\a with its zero is 5 units, the list's end makes 6, so 20
    // + 12 = 32 bytes.
    DROPFILES header = {};
    header.pFiles = sizeof header;  // the names follow the header; drop point (0, 0)
    header.fWide = TRUE;
    static_assert(sizeof header == 20, "the shell's file list header");
    const auto* raw = reinterpret_cast<const uint8_t*>(&header);
    block.assign(raw, raw + sizeof header);
    const auto* list = reinterpret_cast<const uint8_t*>(names.data());
    block.insert(block.end(), list, list + names.size() * sizeof(wchar_t));
  } else {
    block.assign(bytes, bytes + size);
  }
  return true;
}

bool KivProviderDataObject::SetText(int index, const KivClipboardFormat& format,
                                    const std::string& text) {
  // The terminating zero is stored too: "abc" becomes 4 bytes.
  return SetBytes(index, format, text.c_str(), text.size() + 1);
}

void kiv_data_object_release(KivDataObject* data_object) {
  // The cast gives null for a null pointer or another kind of object. The provider itself lives on
  // while OLE or a receiver still holds a reference.
  if (auto* provider = dynamic_cast<KivProviderDataObject*>(data_object)) provider->Release();
}
