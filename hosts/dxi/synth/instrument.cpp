#include "hosts/dxi/synth/instrument.h"

CInstrument::CInstrument(const std::string& name)
    : CUnknown(L"Instrument definition", nullptr), name_(name) {}

HRESULT CInstrument::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // The definition has no interface id of its own that this plug-in knows; it is handed out
  // as what it is, and answers IUnknown.
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CInstrument::Method3(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method4(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method5(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method6(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method7(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method8(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method9(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method10(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
HRESULT CInstrument::Method11(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) { return E_NOTIMPL; }
