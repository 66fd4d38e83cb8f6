#include "kiv/services/kiv_timer.h"

#include "kiv/core/kiv_order_lock.h"

#include <map>
#include <mutex>

#include "kiv/platform/kiv_platform_services.h"

namespace {
// Timer ids to their callbacks. Timers run on GUI threads; the lock only guards the map.
std::mutex g_map_lock;
std::map<uintptr_t, KivTimerCallback*>& TimerMap() {
  static std::map<uintptr_t, KivTimerCallback*> map;
  return map;
}

void MapTimer(uintptr_t id, KivTimerCallback* callback) {
  std::lock_guard<std::mutex> lock(g_map_lock);
  TimerMap()[id] = callback;
}

void UnmapTimer(uintptr_t id) {
  std::lock_guard<std::mutex> lock(g_map_lock);
  TimerMap().erase(id);
}

thread_local int t_tick_depth = 0;

// Counts a tick in for its whole run, also when a client destroys the callback.
struct TickDepthScope {
  TickDepthScope() { ++t_tick_depth; }
  ~TickDepthScope() { --t_tick_depth; }
};

KivTimerCallback* FindTimer(uintptr_t id) {
  std::lock_guard<std::mutex> lock(g_map_lock);
  auto found = TimerMap().find(id);
  return found == TimerMap().end() ? nullptr : found->second;
}
}  // namespace

KivTimerCallback::~KivTimerCallback() {
  Stop();
  for (TickFrame* frame = ticking_; frame; frame = frame->outer) frame->destroyed = true;
}

void KivTimerCallback::StartTimer() {
  timer_id_ = kiv_platform_set_timer(static_cast<unsigned>(period_));
  if (timer_id_) MapTimer(timer_id_, this);
}

void KivTimerCallback::KillTimer() {
  if (!timer_id_) return;
  kiv_platform_kill_timer(timer_id_);
  UnmapTimer(timer_id_);
  timer_id_ = 0;
}

bool KivTimerCallback::SetPeriod(int milliseconds) {
  period_ = milliseconds;
  if (timer_id_) {
    KillTimer();
    StartTimer();
  }
  return true;
}

void KivTimerCallback::AddClient(KivTimerClient* client) {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i].client == client && !entries_[i].removed) return;
  }
  entries_.Add(Entry{client, false});
  if (!timer_id_) StartTimer();
}

void KivTimerCallback::RemoveClient(KivTimerClient* client) {
  for (int32_t i = 0; i < entries_.GetCount(); ++i) {
    if (entries_[i].client == client && !entries_[i].removed) {
      entries_[i].removed = true;
      return;
    }
  }
}

int KivTimerCallback::GetTickDepth() { return t_tick_depth; }

void KivTimerCallback::Tick() {
  TickDepthScope depth;
  TickFrame frame{false, ticking_};
  ticking_ = &frame;
  for (int32_t i = 0; i < entries_.GetCount();) {
    if (entries_[i].removed) {
      entries_.RemoveAt(i);  // the next entry takes this index
      continue;
    }
    entries_[i].client->OnTimer();
    if (frame.destroyed) return;  // a client destroyed this object: touch nothing of it
    ++i;
  }
  ticking_ = frame.outer;
  if (timer_id_ && entries_.GetCount() == 0) KillTimer();
}

void KivTimerCallback::Stop() {
  KillTimer();
  period_ = 0;
  entries_.RemoveAll();
}

void kiv_timer_proc(void*, unsigned, uintptr_t timer_id, unsigned long) {
  KivTimerCallback* callback = FindTimer(timer_id);
  if (!callback) return;
  // The callback may destroy itself in its tick: the lock is kept apart.
  KivOrderLock::Entry entry(callback->GetTickLock());
  callback->Tick();
}
