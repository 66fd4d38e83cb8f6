/*
 * Links subjects and observers in both directions, so that whichever dies first removes itself
 * from the other's list. Notify passes an enabled subject's message to Deliver, which records its
 * position in a Walk on the stack. Detach and the subject's destructor correct those records,
 * which lets OnMessage change the list or destroy the subject mid-walk. Hand then chooses between
 * an immediate call and a copy posted to the observer's home thread.
 */
#include "kiv/core/kiv_msg.h"

#include <algorithm>

#include "kiv/core/kiv_order_lock.h"

KivMsg::~KivMsg() = default;

KivSubject::KivSubject() = default;

KivSubject::~KivSubject() {
  // Calls Deliver, not Notify, so that a disabled subject still announces its death.
  Deliver(KivSubjectDiedMsg(this));
  // A notification that destroyed this subject must not touch it once its callback returns.
  for (Walk* walk = walks_; walk; walk = walk->outer) walk->subject_died = true;
  std::vector<KivObserver*> observers;
  observers.swap(observers_);
  for (KivObserver* observer : observers) observer->ForgetSubject(this);
}

bool KivSubject::IsAttached(const KivObserver* observer) const {
  return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
}

void KivSubject::Attach(KivObserver* observer) {
  if (!observer || IsAttached(observer)) return;
  observers_.push_back(observer);
  observer->RememberSubject(this);
}

void KivSubject::Detach(KivObserver* observer) {
  for (size_t i = observers_.size(); i-- > 0;) {
    if (observers_[i] != observer) continue;
    observers_.erase(observers_.begin() + static_cast<std::ptrdiff_t>(i));
    // Walks in progress keep their place among the observers that remain.
    for (Walk* walk = walks_; walk; walk = walk->outer) {
      // With A, B, C attached and B running, next is 2. Detaching A (i = 0) lowers it to 1, where
      // C now stands; without this C would be skipped. Detaching C (i = 2) leaves it at 2, and the
      // walk ends.
      if (i < walk->next) --walk->next;
    }
  }
  if (observer) observer->ForgetSubject(this);
}

void KivSubject::Notify(const KivMsg& message) {
  if (enabled_) Deliver(message);
}

void KivSubject::NotifyConcurrently(const KivMsg& message) const {
  if (!enabled_) return;
  for (KivObserver* observer : observers_) {
    if (observer->IsEnabled()) Hand(observer, message);
  }
}

void KivSubject::Hand(KivObserver* observer, const KivMsg& message) {
  KivOrderLock* home = observer->GetHome();
  if (home && home->MustPost()) {
    home->Post(observer, message.Clone());
  } else {
    observer->OnMessage(message);
  }
}

// The walk record lives on this stack frame and leaves the subject's list before the frame ends,
// also when an observer throws, unless the subject itself is gone by then.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void KivSubject::Deliver(const KivMsg& message) {
  Walk walk{0, false, walks_};
  walks_ = &walk;
  try {
    // The size is read afresh each round, so an observer attached during the walk hears this
    // message too.
    while (!walk.subject_died && walk.next < observers_.size()) {
      KivObserver* observer = observers_[walk.next++];
      if (observer->IsEnabled()) Hand(observer, message);
    }
  } catch (...) {
    if (!walk.subject_died) walks_ = walk.outer;
    throw;
  }
  if (!walk.subject_died) walks_ = walk.outer;
}

KivObserver::KivObserver() = default;

KivObserver::~KivObserver() {
  while (!subjects_.empty()) subjects_.front()->Detach(this);
  // Drops news still queued for this observer, which the lock would otherwise deliver to a
  // destroyed object.
  SetHome(nullptr);
}

void KivObserver::SetHome(KivOrderLock* home) {
  if (home_ && home_ != home) home_->Forget(this);
  home_ = home;
}

bool KivObserver::Observes(const KivSubject* subject) const {
  return std::find(subjects_.begin(), subjects_.end(), subject) != subjects_.end();
}

void KivObserver::RememberSubject(KivSubject* subject) { subjects_.push_back(subject); }

void KivObserver::ForgetSubject(KivSubject* subject) {
  subjects_.erase(std::remove(subjects_.begin(), subjects_.end(), subject), subjects_.end());
}
