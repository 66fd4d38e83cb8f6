#include "kiv/core/kiv_thread.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <list>

namespace {

// The started threads and their lock. Both live as long as the process: a thread object
// destroyed by a static destructor still finds them.
struct ThreadList {
  KivAutoInitMutex lock;
  std::list<KivThread*> threads;
};

ThreadList& List() {
  static ThreadList* list = new ThreadList;
  return *list;
}

}  // namespace

KivThreadLevel KivThread::LevelFor(int priority) {
  switch (priority) {
    case kBelowNormal: return KivThreadLevel::kBelowNormal;
    case kTimeCritical: return KivThreadLevel::kTimeCritical;
    default: return KivThreadLevel::kNormal;
  }
}

KivThread::KivThread(bool adopt) : adopt_(adopt) {}

KivThread::~KivThread() { Stop(); }

bool KivThread::Start(KivThreadFunction function, void* user, int priority) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  KivMutexLock lock(&mutex_);
  if (handle_) return false;
  if (adopt_) {
    if (function || user) return false;
    handle_ = kiv_thread_duplicate_current(&id_);
    return handle_ != nullptr;
  }
  if (!function) return false;
  function_ = function;
  user_ = user;
  finished_ = false;
  handle_ = kiv_thread_begin(&KivThread::Trampoline, this, &id_);
  if (!handle_) {
    function_ = nullptr;
    user_ = nullptr;
    id_ = 0;
    return false;
  }
  kiv_thread_set_level(handle_, LevelFor(priority));
  KivMutexLock list_lock(&List().lock);
  List().threads.push_back(this);
  listed_ = true;
  return true;
}

unsigned KivThread::Trampoline(void* object) {
  auto* thread = static_cast<KivThread*>(object);
  // Start holds the object until the thread is listed; reading the function waits for that.
  KivThreadFunction function;
  void* user;
  {
    KivMutexLock lock(&thread->mutex_);
    function = thread->function_;
    user = thread->user_;
  }
  const unsigned exit_code = function ? function(thread, user) : 0;
  thread->Exit(exit_code);
  return exit_code;
}

void KivThread::Exit(unsigned exit_code) {
  if (adopt_) return;
  mutex_.Lock(KivMutex::kWaitForever);
  if (finished_ || Current() != this) {
    mutex_.Unlock();
    return;
  }
  exit_code_ = exit_code;
  finished_ = true;
  // From here on the owner may delete the object: nothing of it is touched after the unlock.
  mutex_.Unlock();
  kiv_thread_end(exit_code);
}

bool KivThread::IsRunning() {
  KivMutexLock lock(&mutex_);
  return handle_ && !finished_;
}

unsigned KivThread::GetExitCode() {
  KivMutexLock lock(&mutex_);
  return exit_code_;
}

KivThread* KivThread::Current() {
  const unsigned long id = kiv_thread_current_id();
  KivMutexLock lock(&List().lock);
  for (KivThread* thread : List().threads) {
    if (thread->id_ == id) return thread;
  }
  return nullptr;
}

KivThreadLevel KivThread::GetLevel() {
  KivMutexLock lock(&mutex_);
  return kiv_thread_get_level(handle_);
}

void KivThread::Stop() {
  KivMutexLock lock(&mutex_);
  if (listed_) {
    KivMutexLock list_lock(&List().lock);
    List().threads.remove(this);
    listed_ = false;
  }
  kiv_thread_close(handle_);
  handle_ = nullptr;
  id_ = 0;
  function_ = nullptr;
  user_ = nullptr;
  exit_code_ = 0;
  finished_ = false;
}
