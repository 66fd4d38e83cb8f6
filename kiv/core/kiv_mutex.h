#pragma once
// A re-entrant critical-section lock with a scoped holder, and the toolkit's process-wide lock.

struct KivCriticalSection;

class KivMutex {
 public:
  static constexpr int kWaitForever = -1;

  KivMutex();
  virtual ~KivMutex();
  KivMutex(const KivMutex&) = delete;
  KivMutex& operator=(const KivMutex&) = delete;

  // Deletes the section (the destructor does so too when Term was not called).
  virtual void Term();

  // Creates the section; true when the mutex has one afterwards.
  bool Init();
  bool IsInitialized() const { return section_ != nullptr; }

  // Only kWaitForever is honoured: any other timeout, or a mutex without Init, gives false
  // without locking.
  bool Lock(int timeout);
  // Locks unless another thread holds the mutex; whether it locked.
  bool TryLock();
  bool Unlock();

 private:
  KivCriticalSection* section_ = nullptr;
};

// A mutex that is ready from construction, for process-wide locks built by static initialisers.
class KivAutoInitMutex : public KivMutex {
 public:
  KivAutoInitMutex() { Init(); }
  ~KivAutoInitMutex() override { Term(); }
};

// Holds a mutex locked for a scope.
class KivMutexLock {
 public:
  explicit KivMutexLock(KivMutex* mutex) : mutex_(mutex) {
    locked_ = mutex_ && mutex_->Lock(KivMutex::kWaitForever);
  }
  ~KivMutexLock() {
    if (locked_ && mutex_->Unlock()) locked_ = false;
  }
  KivMutexLock(const KivMutexLock&) = delete;
  KivMutexLock& operator=(const KivMutexLock&) = delete;

  bool IsLocked() const { return locked_; }

 private:
  KivMutex* mutex_;
  bool locked_;
};

// The toolkit's process-wide lock, initialised when the library loads: false when it already was.
bool kiv_global_lock_init();
// Terminates it; false when it was not initialised.
bool kiv_global_lock_term();
KivMutex* kiv_global_lock();
