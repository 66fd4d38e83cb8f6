#pragma once
// Synchronous change notification: a subject hands each message to its observers, on the
// calling thread, in the order in which they attached. Messages are built by the sender (usually
// on the stack) and destroyed by it when Notify returns; receivers tell them apart by type.
//
// An observer may detach itself or others, and may even destroy the subject, from inside
// OnMessage: the walk then goes on with the observers that remain, or stops.
//
// An observer homed on an order lock (a window's, kiv_order_lock.h) lives on the lock's home
// thread: notified on another thread, it hears a copy of the message there later, in order.

#include <cstddef>
#include <memory>
#include <vector>

class KivOrderLock;

class KivMsg {
 public:
  virtual ~KivMsg();
  // A copy that outlives the notification, for an observer that hears it later on its own
  // thread. Every message class supplies one (KivMsgOf).
  virtual std::unique_ptr<KivMsg> Clone() const = 0;
};

// The base of a message class: Self copies itself (Base is KivMsg or another message's base).
template <class Self, class Base = KivMsg>
class KivMsgOf : public Base {
 public:
  using Base::Base;
  std::unique_ptr<KivMsg> Clone() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
};

class KivObserver;

class KivSubject {
 public:
  KivSubject();
  virtual ~KivSubject();
  KivSubject(const KivSubject&) = delete;
  KivSubject& operator=(const KivSubject&) = delete;

  void Attach(KivObserver* observer);
  void Detach(KivObserver* observer);
  void Notify(const KivMsg& message);

  void Enable(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  bool IsAttached(const KivObserver* observer) const;
  size_t GetObserverCount() const { return observers_.size(); }

 protected:
  // Delivers as Notify does (homed observers included), but keeps no record of the walk, so
  // that several threads may deliver at once. The caller must keep the observer list still meanwhile: no observer may
  // attach, detach, be destroyed or change its enabled state, not even from OnMessage.
  void NotifyConcurrently(const KivMsg& message) const;

 private:
  // One notification in progress; nested ones form a stack.
  struct Walk {
    size_t next;
    bool subject_died;
    Walk* outer;
  };

  void Deliver(const KivMsg& message);
  // To the observer now, or as news for its home thread.
  static void Hand(KivObserver* observer, const KivMsg& message);

  std::vector<KivObserver*> observers_;
  bool enabled_ = true;
  Walk* walks_ = nullptr;
};

class KivObserver {
 public:
  KivObserver();
  virtual ~KivObserver();
  KivObserver(const KivObserver&) = delete;
  KivObserver& operator=(const KivObserver&) = delete;

  virtual void OnMessage(const KivMsg& message) = 0;

  void Enable(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  bool Observes(const KivSubject* subject) const;
  size_t GetSubjectCount() const { return subjects_.size(); }

  // The observer lives on the lock's home thread (null: on whichever thread notifies it). A new
  // home, or none, drops the news that waited for the observer.
  void SetHome(KivOrderLock* home);
  KivOrderLock* GetHome() const { return home_; }

 private:
  friend class KivSubject;
  void RememberSubject(KivSubject* subject);
  void ForgetSubject(KivSubject* subject);

  std::vector<KivSubject*> subjects_;
  bool enabled_ = true;
  KivOrderLock* home_ = nullptr;
};

// Sent by a subject to its observers while it is being destroyed.
class KivSubjectDiedMsg : public KivMsgOf<KivSubjectDiedMsg> {
 public:
  explicit KivSubjectDiedMsg(KivSubject* subject) : subject_(subject) {}
  KivSubject* GetSubject() const { return subject_; }

 private:
  KivSubject* subject_;
};
