#pragma once
// The instrument definition the soft synth hands its host: the instrument's name (the
// application's, with "_dxi") and its name lists of patches, notes and controllers. This
// instrument names nothing in them, so every operation of the definition answers E_NOTIMPL
// and touches none of its arguments.

#include <string>

#include "hosts/dxi/base/unknown.h"
#include "hosts/dxi/synth/mfx_interfaces.h"

class CInstrument : public CUnknown, public IMfxInstrument {
 public:
  explicit CInstrument(const std::string& name);

  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE Method3(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method4(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method6(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method7(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method8(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method9(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method10(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;
  HRESULT STDMETHODCALLTYPE Method11(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) override;

  const std::string& InstrumentName() const { return name_; }

 private:
  std::string name_;
};
