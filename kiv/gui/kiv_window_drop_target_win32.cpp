// Windows: the OLE drop target. Each drag is wrapped in a consumer data object and offered to
// the rect under the pointer and up its chain until one accepts it (copy or move).

#include "kiv/gui/kiv_consumer_data_object.h"
#include "kiv/gui/kiv_drag_drop.h"
#include "kiv/gui/kiv_window.h"

namespace {

// The keys of the drag offered now (the GUI thread's one drag at a time).
thread_local DWORD drop_key_state = 0;
// The number of the drag offered now.
thread_local unsigned long drop_drag_number = 0;

DWORD EffectOf(int answer) {
  if (answer == kiv_drop_copy) return DROPEFFECT_COPY;
  if (answer == kiv_drop_move) return DROPEFFECT_MOVE;
  return DROPEFFECT_NONE;
}
}  // namespace

STDMETHODIMP KivWindow::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The window's life is its owner's: the count is kept for OLE, nothing is deleted through it.
STDMETHODIMP_(ULONG) KivWindow::AddRef() { return static_cast<ULONG>(++drop_references_); }
STDMETHODIMP_(ULONG) KivWindow::Release() { return static_cast<ULONG>(--drop_references_); }

KivPoint KivWindow::ClientPoint(const POINTL& screen) const {
  POINT point = {screen.x, screen.y};
  ScreenToClient(GetHandle(), &point);
  return KivPoint(point.x, point.y);
}

void KivWindow::ReleaseDropData() {
  delete drop_data_;
  drop_data_ = nullptr;
}

int KivWindow::OfferDrag(const KivPoint& point, bool over, DWORD* effect) {
  KivPoint local;
  for (KivActiveRect* rect = HitTest(point, &local, true); rect; rect = rect->GetParentRect()) {
    const int answer = over && rect == drop_target_rect_ ? rect->OnDragOver(local, drop_data_)
                                                         : rect->OnDragEnter(local, drop_data_);
    if (answer == kiv_drop_copy || answer == kiv_drop_move) {
      if (drop_target_rect_ && drop_target_rect_ != rect) drop_target_rect_->OnDragLeave();
      drop_target_rect_ = rect;
      *effect = EffectOf(answer);
      return answer;
    }
    local = local + rect->GetPosition();
  }
  if (drop_target_rect_) drop_target_rect_->OnDragLeave();
  drop_target_rect_ = nullptr;
  *effect = DROPEFFECT_NONE;
  return kiv_drop_none;
}

unsigned long kiv_drop_key_state() { return drop_key_state; }
unsigned long kiv_drop_drag_number() { return drop_drag_number; }

// OLE calls the drop target from its drag loop or from its own window: each call is a callback
// into the window's code and takes its order lock.

STDMETHODIMP KivWindow::DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  KivOrderLock::Entry entry(order_lock_);
  if (!data || !effect) return E_INVALIDARG;
  drop_key_state = keys;
  ++drop_drag_number;
  if (drop_target_rect_) drop_target_rect_->OnDragLeave();  // a drag that never left
  drop_target_rect_ = nullptr;
  ReleaseDropData();
  drop_data_ = new (std::nothrow) KivConsumerDataObject(data);
  if (!drop_data_) {
    *effect = DROPEFFECT_NONE;
    return E_OUTOFMEMORY;
  }
  OfferDrag(ClientPoint(point), false, effect);
  return S_OK;
}

STDMETHODIMP KivWindow::DragOver(DWORD keys, POINTL point, DWORD* effect) {
  KivOrderLock::Entry entry(order_lock_);
  if (!effect) return E_INVALIDARG;
  drop_key_state = keys;
  if (!drop_data_) return E_UNEXPECTED;
  const KivPoint at = ClientPoint(point);
  if (drop_target_rect_) {
    KivPoint mapped;
    if (!MapPointTo(at, drop_target_rect_, &mapped) || !drop_target_rect_->ContainsPoint(mapped)) {
      drop_target_rect_->OnDragLeave();
      drop_target_rect_ = nullptr;
    }
  }
  OfferDrag(at, true, effect);
  return S_OK;
}

STDMETHODIMP KivWindow::DragLeave() {
  KivOrderLock::Entry entry(order_lock_);
  if (!drop_data_) return E_UNEXPECTED;
  KivActiveRect* target = drop_target_rect_;
  drop_target_rect_ = nullptr;
  if (target) target->OnDragLeave();
  ReleaseDropData();
  return S_OK;
}

STDMETHODIMP KivWindow::Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) {
  // The drop may delete this window (it loads a preset): the lock is kept apart.
  KivOrderLock::Entry entry(order_lock_);
  if (!data || !effect) return E_INVALIDARG;
  drop_key_state = keys;
  *effect = DROPEFFECT_NONE;
  KivActiveRect* target = drop_target_rect_;
  drop_target_rect_ = nullptr;
  // The drop takes the drag's data along: a drop slot that opens a dialog may see the next drag.
  KivConsumerDataObject* dropped = drop_data_;
  drop_data_ = nullptr;
  if (!dropped || dropped->GetDataObject() != data || !target) {
    if (target) target->OnDragLeave();
    delete dropped;
    return S_OK;
  }
  KivPoint mapped;
  MapPointTo(ClientPoint(point), target, &mapped);
  *effect = EffectOf(target->OnDrop(mapped, dropped));
  delete dropped;
  return S_OK;
}
