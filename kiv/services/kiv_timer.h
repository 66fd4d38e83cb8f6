#pragma once
// GUI-thread timers: a KivTimerCallback runs one thread timer while it has clients and calls
// every client's OnTimer on each tick. Windows drain the synth's queues, animate controls and
// poll this way.

#include <cstdint>

#include "kiv/core/kiv_array.h"

class KivOrderLock;

class KivTimerClient {
 public:
  virtual ~KivTimerClient() = default;
  virtual void OnTimer() {}
};

class KivTimerCallback {
 public:
  KivTimerCallback() = default;
  // Stops the timer; safe inside one of its own clients' OnTimer.
  virtual ~KivTimerCallback();
  KivTimerCallback(const KivTimerCallback&) = delete;
  KivTimerCallback& operator=(const KivTimerCallback&) = delete;

  // Stores the period; a running timer is set again with it (under a new id).
  bool SetPeriod(int milliseconds);
  // Adds a client unless it has a live entry; starts the timer when none runs.
  void AddClient(KivTimerClient* client);
  // Marks the client's live entry removed; the entry goes at the next tick and the client is
  // not called again.
  void RemoveClient(KivTimerClient* client);
  // One tick: drops removed entries and calls every other client. Clients may add and remove
  // clients, themselves included, and may destroy this object. The timer ends at the tick that
  // finds no entry left.
  void Tick();
  // Kills the timer, clears the period and drops every entry.
  void Stop();

  // How many ticks of any timer run on the calling thread: more than one inside a loop that a
  // client runs (a modal box) during its tick.
  static int GetTickDepth();

  // The lock each tick takes as an entry of the window's code (kiv_order_lock.h); none by
  // default.
  void SetTickLock(KivOrderLock* lock) { tick_lock_ = lock; }
  KivOrderLock* GetTickLock() const { return tick_lock_; }

  int GetPeriod() const { return period_; }
  uintptr_t GetTimerId() const { return timer_id_; }
  int GetEntryCount() const { return entries_.GetCount(); }

 private:
  struct Entry {
    KivTimerClient* client;
    bool removed;
  };
  // One running Tick; nested when a client pumps messages (a modal box) inside OnTimer.
  struct TickFrame {
    bool destroyed;
    TickFrame* outer;
  };

  void StartTimer();
  void KillTimer();

  int period_ = 0;
  uintptr_t timer_id_ = 0;
  KivOrderLock* tick_lock_ = nullptr;
  KivArray<Entry> entries_;
  TickFrame* ticking_ = nullptr;
};

// The procedure of every KivTimerCallback timer: ticks the callback mapped to the id (nothing
// for an id that is not mapped).
void kiv_timer_proc(void* window, unsigned message, uintptr_t timer_id, unsigned long time);
