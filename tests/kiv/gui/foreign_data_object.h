/*
 * Serves clipboard formats out of a map in memory. A test fills the map through Offer;
 * QueryGetData then tells whether a format has a block, and GetData copies that block into new
 * global memory for the caller. The remaining data and advise calls answer with fixed error codes.
 * References are counted but never free the object, so a test can look at the count after a
 * consumer is done.
 */
#pragma once
// A data object of another program, as the toolkit's consumers and drop targets meet it: it
// hands out exactly the bytes it was given, well-formed or not.

#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <map>
#include <string>

class ForeignDataObject : public IDataObject {
 public:
  // Offering a format again replaces its earlier block.
  void Offer(CLIPFORMAT format, const std::string& bytes) { blocks_[format] = bytes; }
  LONG References() const { return references_; }

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  STDMETHODIMP_(ULONG) Release() override { return --references_; }  // lives on the stack

  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
    auto found = blocks_.find(format->cfFormat);
    // Only the clipboard format is compared; the medium, aspect and index the caller asks for play
    // no part.
    if (found == blocks_.end()) return DV_E_FORMATETC;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, found->second.size());
    if (!memory) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(memory), found->second.data(), found->second.size());
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // A null here makes the receiver the owner of the memory: ReleaseStgMedium frees the handle.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  STDMETHODIMP QueryGetData(FORMATETC* format) override {
    return blocks_.count(format->cfFormat) ? S_OK : DV_E_FORMATETC;
  }
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  STDMETHODIMP DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Starts at 1 for the test itself, so a consumer that balances its calls leaves it at 1.
  LONG references_ = 1;
  std::map<CLIPFORMAT, std::string> blocks_;
};
