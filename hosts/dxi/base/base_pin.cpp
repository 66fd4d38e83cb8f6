/*
 * Runs the handshake that connects two pins. Connect gets candidate types through AgreeMediaType
 * and TryMediaTypes, and AttemptConnection tries each one: TakeConnection checks and holds the
 * other pin, the other pin's ReceiveConnection answers for its side, and CompleteConnect finishes
 * ours. A non-null connected_ means that a connection exists or is being set up, and the failure
 * paths read it to know what to undo. Connecting and disconnecting take lock_ and need a stopped
 * filter.
 */
#include "hosts/dxi/base/base_pin.h"

#include <cstring>
#include <cwchar>
#include <new>

#include <vfwmsgs.h>

#include "hosts/dxi/base/base_filter.h"
#include "hosts/dxi/base/enum_media_types.h"

namespace {

// A null name becomes an empty string, so pin_name_ can be measured and copied without a null
// check.
wchar_t* copy_name(const wchar_t* name) {
  const size_t length = name ? std::wcslen(name) : 0;
  wchar_t* copy = new wchar_t[length + 1];
  if (length) std::wmemcpy(copy, name, length);
  copy[length] = L'\0';
  return copy;
}

}  // namespace

CBasePin::CBasePin(const wchar_t* object_name, CBaseFilter* filter, CCritSec* lock, HRESULT* result,
                   const wchar_t* pin_name, PIN_DIRECTION direction)
    : CUnknown(object_name, nullptr),
      lock_(lock),
      filter_(filter),
      pin_name_(copy_name(pin_name)),
      direction_(direction) {}

CBasePin::~CBasePin() {
  // A filter deletes its pins disconnected; a pin alone drops what it still holds.
  if (connected_) connected_->Release();
  delete[] pin_name_;
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// A reference to the pin is counted on the filter, so whoever holds the pin keeps the whole filter
// alive.
ULONG CBasePin::NonDelegatingAddRef() { return filter_->AddRef(); }
ULONG CBasePin::NonDelegatingRelease() { return filter_->Release(); }

bool CBasePin::IsStopped() const { return filter_->IsStopped(); }

HRESULT CBasePin::Connect(IPin* receive_pin, const AM_MEDIA_TYPE* type) {
  if (!receive_pin) return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  const HRESULT result = AgreeMediaType(receive_pin, type);
  // This runs even when AttemptConnection has already undone its try, so an override of
  // BreakConnect must bear repeated calls.
  if (FAILED(result)) BreakConnect();
  return result;
}

HRESULT CBasePin::AgreeMediaType(IPin* receive_pin, const AM_MEDIA_TYPE* type) {
  // A complete type gets exactly one attempt; the lists are walked only for a missing or partial
  // type.
  if (type && !CMediaType::IsPartiallySpecified(*type)) {
    return AttemptConnection(receive_pin, CMediaType(*type));
  }
  // The receiving pin's types first, then ours; the first failure that says more than "no
  // type fits" is the answer.
  HRESULT answer = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int side = 0; side < 2; ++side) {
    IEnumMediaTypes* types = nullptr;
    const HRESULT listed = side == 0 ? receive_pin->EnumMediaTypes(&types) : EnumMediaTypes(&types);
    // A side that cannot list its types is passed over, and the other side may still supply one.
    if (FAILED(listed) || !types) continue;
    const HRESULT result = TryMediaTypes(receive_pin, type, types);
    types->Release();
    if (SUCCEEDED(result)) return result;
    if (result != VFW_E_NO_ACCEPTABLE_TYPES && answer == VFW_E_NO_ACCEPTABLE_TYPES) {
      answer = result;
    }
  }
  return answer;
}

HRESULT CBasePin::TryMediaTypes(IPin* receive_pin, const AM_MEDIA_TYPE* partial,
                                IEnumMediaTypes* types) {
  HRESULT answer = VFW_E_NO_ACCEPTABLE_TYPES;
  AM_MEDIA_TYPE* offered = nullptr;
  ULONG fetched = 0;
  while (types->Next(1, &offered, &fetched) == S_OK && fetched == 1) {
    // The candidate is a deep copy, so the enumerator's type can be freed before the attempt and
    // no exit from the loop has to do it.
    const CMediaType candidate(*offered);
    DeleteMediaType(offered);
    if (partial && !candidate.MatchesPartial(*partial)) continue;
    const HRESULT result = AttemptConnection(receive_pin, candidate);
    if (SUCCEEDED(result)) return result;
    // A plain refusal is not recorded, and a later failure of another kind replaces an earlier
    // one. With the results VFW_E_TYPE_NOT_ACCEPTED, E_OUTOFMEMORY, VFW_E_TYPE_NOT_ACCEPTED the
    // answer is E_OUTOFMEMORY; with refusals alone it stays VFW_E_NO_ACCEPTABLE_TYPES.
    if (result != VFW_E_TYPE_NOT_ACCEPTED) answer = result;
  }
  return answer;
}

HRESULT CBasePin::TakeConnection(IPin* pin, const CMediaType& type) {
  HRESULT result = CheckConnect(pin);
  if (SUCCEEDED(result)) {
    result = CheckMediaType(&type);
    // CheckMediaType may refuse with S_FALSE, which SUCCEEDED would let through, so any success
    // code but S_OK becomes a failure.
    if (SUCCEEDED(result) && result != S_OK) result = VFW_E_TYPE_NOT_ACCEPTED;
  }
  if (FAILED(result)) {
    BreakConnect();
    return result;
  }
  // The pin is held before SetMediaType runs. If SetMediaType fails, connected_ is still set,
  // which tells the caller that DropConnection is needed.
  connected_ = pin;
  connected_->AddRef();
  return SetMediaType(&type);
}

void CBasePin::DropConnection() {
  // The connection is forgotten first, so a BreakConnect override sees no connected pin here,
  // while under Disconnect it still sees one.
  ForgetConnection();
  BreakConnect();
}

HRESULT CBasePin::AttemptConnection(IPin* receive_pin, const CMediaType& type) {
  HRESULT result = TakeConnection(receive_pin, type);
  // Null here means TakeConnection refused and has already called BreakConnect.
  if (!connected_) return result;
  if (SUCCEEDED(result)) {
    result = receive_pin->ReceiveConnection(this, &type);
    if (SUCCEEDED(result)) {
      result = CompleteConnect(receive_pin);
      if (SUCCEEDED(result)) return result;
      // The other pin has accepted by now and must be released from the connection too; its answer
      // is ignored so that the CompleteConnect failure is what the caller gets.
      receive_pin->Disconnect();
    }
  }
  DropConnection();
  return result;
}

void CBasePin::ForgetConnection() {
  if (connected_) {
    connected_->Release();
    connected_ = nullptr;
  }
  media_type_.Clear();
}

HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (!connector || !type) return E_POINTER;
  CAutoLock lock(lock_);
  if (connected_) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT result = TakeConnection(connector, CMediaType(*type));
  if (!connected_) return result;
  // The receiving side completes inside this call, thus before the connecting pin runs its own
  // CompleteConnect.
  if (SUCCEEDED(result)) result = CompleteConnect(connector);
  if (FAILED(result)) DropConnection();
  return result;
}

HRESULT CBasePin::Disconnect() {
  CAutoLock lock(lock_);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (!connected_) return S_FALSE;
  // A failing BreakConnect leaves the connection in place. Only this side is undone; the other pin
  // needs its own Disconnect.
  const HRESULT result = BreakConnect();
  if (FAILED(result)) return result;
  ForgetConnection();
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  CAutoLock lock(lock_);
  *pin = connected_;
  if (!connected_) return VFW_E_NOT_CONNECTED;
  connected_->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(lock_);
  if (!connected_) {
    ZeroMemory(type, sizeof *type);
    return VFW_E_NOT_CONNECTED;
  }
  // The caller gets its own format block and must free it with FreeMediaType.
  return CopyMediaType(type, &media_type_);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  info->pFilter = filter_;
  // The caller owns this reference and must release pFilter.
  filter_->AddRef();
  info->dir = direction_;
  // The name is cut to fit achName, terminator included, whereas QueryId hands out the full name.
  lstrcpynW(info->achName, pin_name_, MAX_PIN_NAME);
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

HRESULT CBasePin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  // The terminator counts too: a name of three characters takes (3 + 1) * 2 = 8 bytes. The caller
  // frees the block with CoTaskMemFree.
  const size_t bytes = (std::wcslen(pin_name_) + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, pin_name_, bytes);
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  const CMediaType offered(*type);
  const HRESULT result = CheckMediaType(&offered);
  // Any failure of the check is reported as S_FALSE, the answer for a type that is not accepted.
  return FAILED(result) ? S_FALSE : result;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = new (std::nothrow) CEnumMediaTypes(this, nullptr);
  if (!*types) return E_OUTOFMEMORY;
  (*types)->AddRef();
  return S_OK;
}

HRESULT CBasePin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

HRESULT CBasePin::EndOfStream() { return S_OK; }

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  segment_start_ = start;
  segment_stop_ = stop;
  segment_rate_ = rate;
  return S_OK;
}

// Set makes a deep copy, so the caller's type may go away afterwards; if the copy fails,
// media_type_ is left empty.
HRESULT CBasePin::SetMediaType(const CMediaType* type) { return media_type_.Set(*type); }

HRESULT CBasePin::CheckConnect(IPin* pin) {
  PIN_DIRECTION other;
  const HRESULT result = pin->QueryDirection(&other);
  if (FAILED(result)) return result;
  return other == direction_ ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }
LONG CBasePin::GetMediaTypeVersion() { return 1; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }
HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

void CBasePin::ReleaseAllocator(IMemAllocator*& allocator) {
  if (!allocator) return;
  // Decommit comes first so that a thread waiting in GetBuffer is let go before the pin drops its
  // reference.
  allocator->Decommit();
  allocator->Release();
  allocator = nullptr;
}
