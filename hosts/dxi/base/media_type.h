#pragma once
// A media type that owns its format block (CoTaskMem, as COM hands types around) and its
// reference on the optional type object, with the helpers that copy and free the plain records
// pins exchange.

#include <windows.h>
#include <strmif.h>

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const AM_MEDIA_TYPE& type);
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const CMediaType& other);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  ~CMediaType();

  // Copies another type in; E_OUTOFMEMORY when its format block cannot be copied (this type is
  // then empty).
  HRESULT Set(const AM_MEDIA_TYPE& type);
  // Forgets everything: an empty type.
  void Clear();
  // A new zeroed format block of the size; null when it cannot be had.
  BYTE* AllocFormatBuffer(ULONG size);
  // Copies a format block in; false when it cannot be had.
  bool SetFormat(const void* format, ULONG size);

  bool IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }
  // Whether this type fits a partial one, whose null fields match anything; a partial type
  // with a format type must carry the same format block.
  bool MatchesPartial(const AM_MEDIA_TYPE& partial) const;
  // Whether every part is given (no null major type, subtype or format type).
  static bool IsPartiallySpecified(const AM_MEDIA_TYPE& type);
};

bool operator==(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);

// Plain records: copies with their own format block and type-object reference, and frees them.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
void FreeMediaType(AM_MEDIA_TYPE& type);
// A record of its own (CoTaskMem) copied from source; null when out of memory.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);
// Frees a record from CreateMediaType or from an interface that hands one out.
void DeleteMediaType(AM_MEDIA_TYPE* type);
