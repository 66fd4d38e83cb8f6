#pragma once
// A worker thread: started with a thread function and a user value at one of three priorities,
// or standing for the thread that starts it (adopted). Started threads are listed process-wide,
// so that a thread finds its own object (KivThread::Current).
//
// The owner stops a thread by making its loop end, waiting while IsRunning answers true, then
// Stop. Each object's fields are guarded by its own mutex and the list by one process-wide
// mutex, always taken after an object's mutex, never before.

#include "kiv/core/kiv_mutex.h"
#include "kiv/platform/kiv_platform.h"

class KivThread;

// Runs on the new thread; its result becomes the thread's exit code.
using KivThreadFunction = unsigned (*)(KivThread* thread, void* user);

class KivThread {
 public:
  // The priorities Start takes.
  static constexpr int kBelowNormal = 0;
  static constexpr int kNormal = 1;
  static constexpr int kTimeCritical = 2;

  explicit KivThread(bool adopt = false);
  // Stops the object (the thread itself is not ended: its owner made it end first).
  virtual ~KivThread();
  KivThread(const KivThread&) = delete;
  KivThread& operator=(const KivThread&) = delete;

  // Starts the thread (any priority but 0 and 2 gives a normal one); adopting, takes the calling
  // thread, which needs no function and no value. False, the object left empty, when the object
  // already has a thread or the thread could not be started.
  bool Start(KivThreadFunction function, void* user, int priority);
  // Forgets the thread: out of the list, handle closed, every field cleared.
  virtual void Stop();
  // True from a successful Start until the thread function has returned (false before Start;
  // an adopted thread runs until Stop).
  bool IsRunning();
  // On the object's own thread: stores the exit code and ends the thread at once. Nothing on
  // another thread, for an adopted thread, or once the thread has finished.
  void Exit(unsigned exit_code);
  unsigned GetExitCode();
  // The started (not adopted) object of the calling thread; null for any other thread.
  static KivThread* Current();

  // The thread's scheduling level as the platform reports it.
  KivThreadLevel GetLevel();
  // The level Start gives a priority.
  static KivThreadLevel LevelFor(int priority);

 private:
  static unsigned Trampoline(void* object);

  KivThreadFunction function_ = nullptr;
  void* user_ = nullptr;
  unsigned exit_code_ = 0;
  bool finished_ = false;
  KivAutoInitMutex mutex_;
  const bool adopt_;
  KivThreadHandle* handle_ = nullptr;
  unsigned long id_ = 0;
  bool listed_ = false;
};
