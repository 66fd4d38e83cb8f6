#include "kiv/core/kiv_order_lock.h"

#include <algorithm>
#include <iterator>
#include <exception>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_msg.h"

namespace {

constexpr char kSource[] = "kiv_order_lock.cpp";

// The order locks this thread holds, in the order it took them. Plain data: a thread-local
// object with a destructor would keep the plug-in's module loaded until its host's thread ends.
constexpr int kMaxHeld = 16;
thread_local KivOrderLock* t_held[kMaxHeld];
thread_local int t_held_count = 0;
// The innermost modal loop of this thread.
thread_local KivOrderLock::ModalRelease* t_modal = nullptr;

void RememberHeld(KivOrderLock* lock) {
  if (t_held_count < kMaxHeld) t_held[t_held_count++] = lock;
}

void ForgetHeld(KivOrderLock* lock) {
  for (int i = t_held_count; i-- > 0;) {
    if (t_held[i] != lock) continue;
    for (int j = i + 1; j < t_held_count; ++j) t_held[j - 1] = t_held[j];
    --t_held_count;
    return;
  }
}

// The locks this thread holds now, the last taken first.
std::vector<KivOrderLock*> HeldLastFirst() {
  return std::vector<KivOrderLock*>(std::make_reverse_iterator(t_held + t_held_count),
                                    std::make_reverse_iterator(t_held));
}

}  // namespace

KivOrderLock::KivOrderLock() = default;

KivOrderLock::~KivOrderLock() {
  std::deque<News> dropped;
  std::lock_guard<std::mutex> lock(news_mutex_);
  dropped.swap(news_);
}

bool KivOrderLock::IsHeldHere() const { return owner_.load() == std::this_thread::get_id(); }

void KivOrderLock::Lock() {
  if (IsHeldHere()) {
    ++depth_;
    return;
  }
  Acquire();
}

void KivOrderLock::Unlock() {
  if (!IsHeldHere()) return;
  if (--depth_ > 0) return;
  Release();
}

void KivOrderLock::Acquire() {
  mutex_.lock();
  owner_.store(std::this_thread::get_id());
  depth_ = 1;
  RememberHeld(this);
  if (IsHome()) DeliverNews();
}

void KivOrderLock::Release() {
  std::vector<std::function<void()>> actions;
  actions.swap(when_released_);
  depth_ = 0;
  ForgetHeld(this);
  owner_.store(std::thread::id());
  mutex_.unlock();
  for (const std::function<void()>& action : actions) action();
}

void KivOrderLock::RunWhenReleased(std::function<void()> action) {
  if (!IsHeldHere()) {
    action();
    return;
  }
  when_released_.push_back(std::move(action));
}

// --- The home thread and its news ---

void KivOrderLock::SetHome() { home_.store(std::this_thread::get_id()); }

void KivOrderLock::ClearHome() {
  home_.store(std::thread::id());
  std::deque<News> dropped;
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> lock(news_mutex_);
    dropped.swap(news_);
    wake.swap(wake_);
  }
  // What waited to be deleted goes now, outside the news' own lock.
  dropped.clear();
}

bool KivOrderLock::IsHome() const { return home_.load() == std::this_thread::get_id(); }

bool KivOrderLock::MustPost() const {
  const std::thread::id home = home_.load();
  return home != std::thread::id() && home != std::this_thread::get_id();
}

void KivOrderLock::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(news_mutex_);
  wake_ = std::move(wake);
}

void KivOrderLock::Post(KivObserver* observer, std::unique_ptr<KivMsg> message) {
  if (!observer || !message) return;
  std::lock_guard<std::mutex> lock(news_mutex_);
  news_.push_back(News{observer, std::move(message), nullptr});
  // The window posts itself a message: it never waits.
  if (news_.size() == 1 && wake_) wake_();
}

void KivOrderLock::DeleteLater(std::function<void()> deletion) {
  if (IsHome()) {
    DeleteWhenIdle(std::move(deletion));
  } else if (!MustPost()) {
    deletion();
  } else {
    std::lock_guard<std::mutex> lock(news_mutex_);
    news_.push_back(News{nullptr, nullptr, std::move(deletion)});
    if (news_.size() == 1 && wake_) wake_();
  }
}

void KivOrderLock::Forget(KivObserver* observer) {
  std::lock_guard<std::mutex> lock(news_mutex_);
  news_.erase(std::remove_if(news_.begin(), news_.end(),
                             [observer](const News& news) { return news.observer == observer; }),
              news_.end());
}

bool KivOrderLock::TakeNews(News* news) {
  std::lock_guard<std::mutex> lock(news_mutex_);
  if (news_.empty()) return false;
  *news = std::move(news_.front());
  news_.pop_front();
  return true;
}

void KivOrderLock::DeliverNews() {
  // One at a time from the front: a handler that runs a modal loop comes back through Acquire,
  // which goes on with the next, so each is heard once and in order.
  News news;
  while (TakeNews(&news)) {
    try {
      if (news.task) {
        DeleteWhenIdle(std::move(news.task));
      } else if (news.observer->IsEnabled()) {
        news.observer->OnMessage(*news.message);
      }
    } catch (const std::exception& e) {
      kiv_trace(kSource, __LINE__, "a window's observer failed on news: %s\n", e.what());
    }
    news = News();
  }
}

void KivOrderLock::DeleteWhenIdle(std::function<void()> deletion) {
  if (entries_ == 0) {
    deletion();
    return;
  }
  when_idle_.push_back(std::move(deletion));
}

void KivOrderLock::RunIdleTasks() {
  while (!when_idle_.empty()) {
    std::vector<std::function<void()>> tasks;
    tasks.swap(when_idle_);
    for (const std::function<void()>& task : tasks) task();
  }
}

// --- Entries and modal loops ---

KivOrderLock::Entry::Entry(KivOrderLock* lock) : lock_(lock) {
  if (!lock_) return;
  lock_->Lock();
  // Counted on the home thread only (an entry that makes its thread home is not).
  counted_ = lock_->IsHome();
  if (counted_) ++lock_->entries_;
}

KivOrderLock::Entry::~Entry() {
  if (!lock_) return;
  if (counted_ && --lock_->entries_ == 0) lock_->RunIdleTasks();
  lock_->Unlock();
}

KivOrderLock::ModalRelease::ModalRelease() : outer_(t_modal) {
  t_modal = this;
  for (KivOrderLock* lock : HeldLastFirst()) {
    released_.push_back(Released{lock, lock->depth_});
    lock->Release();
  }
}

KivOrderLock::ModalRelease::~ModalRelease() {
  for (auto it = released_.rbegin(); it != released_.rend(); ++it) {
    it->lock->Acquire();
    it->lock->depth_ = it->depth;
  }
  t_modal = outer_;
}

KivOrderLock::ModalCallback::ModalCallback() {
  if (!t_modal) return;
  for (auto it = t_modal->released_.rbegin(); it != t_modal->released_.rend(); ++it) {
    entries_.push_back(std::make_unique<Entry>(it->lock));
  }
}

KivOrderLock::ModalCallback::~ModalCallback() {
  while (!entries_.empty()) entries_.pop_back();
}

KivOrderLock::DefaultProcessing::DefaultProcessing() {
  for (KivOrderLock* lock : HeldLastFirst()) {
    if (lock->depth_ != 1) continue;
    released_.push_back(lock);
    lock->Release();
  }
}

KivOrderLock::DefaultProcessing::~DefaultProcessing() {
  for (auto it = released_.rbegin(); it != released_.rend(); ++it) (*it)->Acquire();
}
