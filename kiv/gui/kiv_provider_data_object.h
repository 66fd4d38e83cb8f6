#pragma once
// The data this program offers to the clipboard or a drag: a COM data object and drop source
// holding one byte block per format. The toolkit side only writes it.

#include <windows.h>
#include <ole2.h>

#include <map>

#include "kiv/gui/kiv_data_object.h"

class KivProviderDataObject : public IDataObject, public IDropSource, public KivDataObject {
 public:
  // A new provider holding one reference (null without memory).
  static KivDataObject* Create();

  // IUnknown, shared by both interfaces.
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IDataObject: global memory blocks of the stored formats.
  STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  STDMETHODIMP QueryGetData(FORMATETC* format) override;
  STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override;
  STDMETHODIMP SetData(FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
  STDMETHODIMP EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator) override;
  STDMETHODIMP DAdvise(FORMATETC* format, DWORD flags, IAdviseSink* sink,
                       DWORD* connection) override;
  STDMETHODIMP DUnadvise(DWORD connection) override;
  STDMETHODIMP EnumDAdvise(IEnumSTATDATA** enumerator) override;

  // IDropSource: Escape cancels, releasing the left button drops.
  STDMETHODIMP QueryContinueDrag(BOOL escape_pressed, DWORD key_state) override;
  STDMETHODIMP GiveFeedback(DWORD effect) override;

  // KivDataObject: writing only.
  int GetItemCount() override { return 0; }
  bool HasFormat(int, const KivClipboardFormat&) override { return false; }
  bool GetBytesAll(int, const KivClipboardFormat&, std::vector<uint8_t>&) override {
    return false;
  }
  bool GetTextAll(int, const KivClipboardFormat&, std::string&) override { return false; }
  bool GetBytes(int, const KivClipboardFormat&, int32_t, std::vector<uint8_t>&) override {
    return false;
  }
  bool GetText(int, const KivClipboardFormat&, int32_t, std::string&) override { return false; }
  // Replaces the format's block. For the file-drop format the data is the file names in UTF-8,
  // each ending in a zero byte, and the block becomes the shell's file list (UTF-16) of them;
  // false when a name is no UTF-8.
  bool SetBytes(int index, const KivClipboardFormat& format, const void* data,
                size_t size) override;
  bool SetText(int index, const KivClipboardFormat& format, const std::string& text) override;

  const std::map<uint16_t, std::vector<uint8_t>>& GetFormats() const { return formats_; }

 private:
  KivProviderDataObject() = default;
  ~KivProviderDataObject() override = default;
  // The checks GetData, GetDataHere and QueryGetData share; S_OK with the stored block.
  HRESULT Find(const FORMATETC* format, const std::vector<uint8_t>** block) const;

  LONG references_ = 0;
  std::map<uint16_t, std::vector<uint8_t>> formats_;
};

// Releases a provider's reference; any other kind of data object is left alone.
void kiv_data_object_release(KivDataObject* data_object);
