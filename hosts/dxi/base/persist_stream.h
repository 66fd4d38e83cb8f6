#pragma once
// An object saved in a stream of its host's project (IPersistStream). The stream begins with
// the format version as twelve UTF-16 characters ("%011d "); what follows is the derived
// object's. A stream whose version text is not a number ended by white space or a zero
// character is refused (VFW_E_INVALID_FILE_FORMAT) before anything else is read.
//
// IUnknown comes from the object that derives from this one.

#include <windows.h>
#include <objidl.h>

class CPersistStream : public IPersistStream {
 public:
  // The bytes of the version text.
  static constexpr ULONG kVersionBytes = 12 * sizeof(WCHAR);

  CPersistStream() = default;
  virtual ~CPersistStream() = default;

  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clear_dirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

  // What the derived object saves after the version, and how large it may grow.
  virtual HRESULT WriteToStream(IStream* stream) = 0;
  virtual HRESULT ReadFromStream(IStream* stream) = 0;
  virtual int SizeMax() = 0;
  // The format version written; the one read is in LoadedVersion.
  virtual DWORD GetSoftwareVersion() { return 0; }

  void SetDirty(bool dirty) { dirty_ = dirty; }
  int LoadedVersion() const { return loaded_version_; }

  // The version text: writes it, or reads and checks it.
  static HRESULT WriteVersion(IStream* stream, int version);
  static HRESULT ReadVersion(IStream* stream, int* version);

 private:
  bool dirty_ = false;
  int loaded_version_ = 0;
};
