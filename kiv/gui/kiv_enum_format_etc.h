#pragma once
// Enumerates a provider's formats, each offered as global memory of the content aspect.

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <vector>

class CEnumFormatEtc : public IEnumFORMATETC {
 public:
  // A new enumerator over the format ids (ascending) at the position, holding one reference;
  // null without memory.
  static CEnumFormatEtc* Create(const std::vector<uint16_t>& ids, ULONG position);

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // Writes up to `count` records from the position; S_OK when all were written.
  STDMETHODIMP Next(ULONG count, FORMATETC* records, ULONG* fetched) override;
  // Moves on by `count` when that many remain after the position; else S_FALSE, unmoved.
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumFORMATETC** copy) override;

 private:
  CEnumFormatEtc(const std::vector<uint16_t>& ids, ULONG position);
  virtual ~CEnumFormatEtc() = default;

  LONG references_ = 0;
  ULONG position_;
  std::vector<uint16_t> ids_;
};
