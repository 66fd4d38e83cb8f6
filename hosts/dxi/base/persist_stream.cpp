/*
 * Puts a fixed-width version text in front of a derived object's stream data and reads it back.
 * Save writes the version and then calls WriteToStream; Load parses the version, stores it and
 * then calls ReadFromStream. A failure at the version step returns before the derived object is
 * called. Both drop the dirty flag only once the derived object's step has succeeded too.
 */
#include "hosts/dxi/base/persist_stream.h"

#include <cstdio>

#include <vfwmsgs.h>

HRESULT CPersistStream::IsDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT CPersistStream::WriteVersion(IStream* stream, int version) {
  char text[16];
  // The width counts the sign, so any 32-bit value fills eleven characters before the space: 7
  // gives 00000000007 and -7 gives -0000000007.
  std::snprintf(text, sizeof text, "%011d ", version);
  WCHAR wide[12];
  for (int i = 0; i < 12; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  ULONG written = 0;
  const HRESULT result = stream->Write(wide, sizeof wide, &written);
  if (FAILED(result)) return result;
  return written == sizeof wide ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CPersistStream::ReadVersion(IStream* stream, int* version) {
  // Eleven digits, or a sign and ten, then the end: a longer number is no version of ours.
  constexpr int kMostCharacters = 12;
  long long value = 0;
  bool negative = false;
  // Reading one character at a time leaves the stream just past the terminator, where
  // ReadFromStream has to begin.
  for (int read = 0; read <= kMostCharacters; ++read) {
    WCHAR c = 0;
    ULONG got = 0;
    const HRESULT result = stream->Read(&c, sizeof c, &got);
    if (FAILED(result)) return result;
    if (got != sizeof c) return VFW_E_INVALID_FILE_FORMAT;
    if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\0') {
      *version = static_cast<int>(negative ? -value : value);
      return S_OK;
    }
    if (c == L'-' && read == 0) {
      negative = true;
    } else if (c >= L'0' && c <= L'9') {
      value = value * 10 + (c - L'0');
    } else {
      return VFW_E_INVALID_FILE_FORMAT;
    }
  }
  return VFW_E_INVALID_FILE_FORMAT;
}

HRESULT CPersistStream::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  int version = 0;
  HRESULT result = ReadVersion(stream, &version);
  if (FAILED(result)) return result;
  // Stored before the body is read, so that ReadFromStream can already ask LoadedVersion.
  loaded_version_ = version;
  result = ReadFromStream(stream);
  if (SUCCEEDED(result)) dirty_ = false;
  return result;
}

HRESULT CPersistStream::Save(IStream* stream, BOOL clear_dirty) {
  if (!stream) return E_POINTER;
  HRESULT result = WriteVersion(stream, static_cast<int>(GetSoftwareVersion()));
  if (FAILED(result)) return result;
  result = WriteToStream(stream);
  if (SUCCEEDED(result) && clear_dirty) dirty_ = false;
  return result;
}

HRESULT CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  const int body = SizeMax();
  if (body < 0) return E_FAIL;
  size->QuadPart = static_cast<ULONGLONG>(body) + kVersionBytes;
  return S_OK;
}
