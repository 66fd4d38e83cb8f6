#pragma once
// One order for every change to what a window shows, whichever thread makes it.
//
// A plug-in's window lives on the host's window thread, while the host calls from any of its
// threads (saves, state loads, program switches) and the plug-in's own threads apply MIDI. Each
// of them takes this lock around what it changes: the host's calls, the plug-in's threads, and
// every callback into the window's code (its window procedures, timers, drop target, dialogs and
// the calls the host passes to the editor). So a change runs whole before or after another,
// never in between, and one lock is all there is to reason about.
//
// The window's objects are touched on their own thread only, the lock's home. An observer homed
// on the lock that is notified on another thread does not run there: its message is copied into
// the lock's news, and the home thread delivers the news in order the next time it takes the
// lock, before it does anything else. What the window may still point at is deleted the same
// way (DeleteLater), after the news that let go of it, and only once no callback into the
// window's code is in progress on the home thread: a handler up the stack (one that ran a modal
// loop, during which the news came) may still use it.
//
// Nothing that holds the lock waits for the home thread or for the user, so a host call never
// waits longer than another change takes:
// - a modal loop (a box, a menu, a dialog, a drag) gives up every order lock its thread holds
//   while it runs (ModalRelease), and callbacks from inside it take them back (ModalCallback);
// - the system's default processing of a message runs without the lock when the lock was taken
//   for that message alone (DefaultProcessing): it may run a loop of its own (a scroll bar's);
// - what must reach the host from inside the lock (its automation, its display update) waits
//   until the thread lets go of the lock (RunWhenReleased): a host may wait, in such a call, for
//   one of its own threads that waits for this lock.
// The audio thread never takes it.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class KivMsg;
class KivObserver;

class KivOrderLock {
 public:
  KivOrderLock();
  // Drops the news still waiting.
  ~KivOrderLock();
  KivOrderLock(const KivOrderLock&) = delete;
  KivOrderLock& operator=(const KivOrderLock&) = delete;

  // Re-entrant. The home thread, when it takes the lock at its first level, first hears the news
  // posted for it.
  void Lock();
  void Unlock();
  bool IsHeldHere() const;

  // Holds the lock for a scope (nothing for a null lock).
  class Scope {
   public:
    explicit Scope(KivOrderLock* lock) : lock_(lock) {
      if (lock_) lock_->Lock();
    }
    ~Scope() {
      if (lock_) lock_->Unlock();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    KivOrderLock* lock_;
  };

  // A callback into the window's code (nothing for a null lock): holds the lock, and while one
  // is in progress on the home thread, DeleteLater waits for the outermost one to end.
  class Entry {
   public:
    explicit Entry(KivOrderLock* lock);
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

   private:
    KivOrderLock* lock_;
    bool counted_ = false;
  };

  // --- The home thread ---
  // The calling thread becomes home (the window's thread; it holds the lock). Without a home,
  // observers hear every message at once on the thread that sends it.
  void SetHome();
  // No home any more (the window closes, on its thread, holding the lock): the news still
  // waiting go, and with them what waited to be deleted.
  void ClearHome();
  bool IsHome() const;
  // Whether a message for an observer homed here must wait for the home thread.
  bool MustPost() const;

  // --- News ---
  // A copy of a message for an observer homed here, from a thread that is not home.
  void Post(KivObserver* observer, std::unique_ptr<KivMsg> message);
  // Drops what waits for the observer (it leaves or goes).
  void Forget(KivObserver* observer);
  // Called on the posting thread when news arrive while none waited, so that the home thread
  // takes the lock soon (a window posts itself a message); must never wait.
  void SetWake(std::function<void()> wake);
  // Deletes what the window's objects may still point at (the deletion runs): at once without a
  // home; on the home thread after the news posted before it, once no entry is in progress
  // there. The caller holds the lock.
  void DeleteLater(std::function<void()> deletion);
  // The home thread: how many entries are in progress on it (1 inside the outermost one).
  int GetEntryDepth() const { return entries_; }

  // --- The host ---
  // Held by this thread: runs once this thread has let go of the lock entirely (the host's
  // automation and display updates). Otherwise at once.
  void RunWhenReleased(std::function<void()> action);

  // --- Modal loops ---
  // Gives up every order lock this thread holds, to the last level, for a scope; takes them back
  // to their levels at its end (the home thread hearing its news first). A thread that holds more
  // than 16 at once keeps those beyond.
  class ModalRelease {
   public:
    ModalRelease();
    ~ModalRelease();
    ModalRelease(const ModalRelease&) = delete;
    ModalRelease& operator=(const ModalRelease&) = delete;

   private:
    friend class KivOrderLock;
    struct Released {
      KivOrderLock* lock;
      int depth;
    };
    std::vector<Released> released_;
    ModalRelease* outer_;
  };
  // A callback from inside the innermost modal loop of this thread (a dialog's procedure): takes
  // back, as an entry, the locks that loop gave up.
  class ModalCallback {
   public:
    ModalCallback();
    ~ModalCallback();
    ModalCallback(const ModalCallback&) = delete;
    ModalCallback& operator=(const ModalCallback&) = delete;

   private:
    std::vector<std::unique_ptr<Entry>> entries_;
  };
  // The system's default processing of a message: gives up the locks this thread holds at their
  // first level only (taken for this message alone) for the scope. A lock taken deeper stays:
  // a handler up the stack counts on it.
  class DefaultProcessing {
   public:
    DefaultProcessing();
    ~DefaultProcessing();
    DefaultProcessing(const DefaultProcessing&) = delete;
    DefaultProcessing& operator=(const DefaultProcessing&) = delete;

   private:
    std::vector<KivOrderLock*> released_;
  };

 private:
  struct News {
    KivObserver* observer;
    std::unique_ptr<KivMsg> message;
    std::function<void()> task;
  };

  // The lock's first level on this thread: taken and let go.
  void Acquire();
  void Release();
  // Delivers the news, oldest first, until none is left (news delivered meanwhile included).
  void DeliverNews();
  bool TakeNews(News* news);
  // Home thread, holding the lock: now without an entry in progress, else when the outermost
  // one ends.
  void DeleteWhenIdle(std::function<void()> deletion);
  void RunIdleTasks();

  std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // the owner's
  std::vector<std::function<void()>> when_released_;  // the owner's

  std::atomic<std::thread::id> home_{};
  int entries_ = 0;                               // the home thread's, under the lock
  std::vector<std::function<void()>> when_idle_;  // the home thread's, under the lock

  std::mutex news_mutex_;
  std::deque<News> news_;
  std::function<void()> wake_;
};
