// The order lock: one thread at a time, news for the home thread heard in order when it next takes
// the lock, deletions that wait for the window's callbacks, and the lock given up for modal loops,
// the system's default processing and until requests to the host have been made.

#include "kiv/core/kiv_order_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kiv/core/kiv_msg.h"

namespace {

struct TextMsg : KivMsgOf<TextMsg> {
  explicit TextMsg(std::string text) : text(std::move(text)) {}
  std::string text;
};

// An observer of the window's thread: writes down what it heard and where.
class Heard : public KivObserver {
 public:
  void OnMessage(const KivMsg& message) override {
    if (auto* text = dynamic_cast<const TextMsg*>(&message)) texts.push_back(text->text);
    threads.push_back(std::this_thread::get_id());
  }
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;
};

// Runs on a thread of its own, holding the lock, and waits for it.
void OnAnotherThread(KivOrderLock* lock, const std::function<void()>& work) {
  std::thread other([&] {
    KivOrderLock::Scope held(lock);
    work();
  });
  other.join();
}

TEST(KivOrderLock, AnotherThreadsMessagesReachAHomedObserverOnItsThreadInOrder) {
  KivOrderLock lock;
  KivSubject subject;
  Heard window;
  Heard elsewhere;  // not homed: hears at once, wherever
  {
    KivOrderLock::Scope held(&lock);
    lock.SetHome();
    window.SetHome(&lock);
    subject.Attach(&window);
    subject.Attach(&elsewhere);
  }
  int wakes = 0;
  lock.SetWake([&] { ++wakes; });
  OnAnotherThread(&lock, [&] {
    subject.Notify(TextMsg("one"));
    subject.Notify(TextMsg("two"));
  });
  EXPECT_EQ(elsewhere.texts, std::vector<std::string>({"one", "two"}));
  EXPECT_TRUE(window.texts.empty());
  EXPECT_EQ(wakes, 1);  // once, when the first arrived
  {
    KivOrderLock::Scope held(&lock);
    // Heard before anything else the home thread does with the lock, then its own in order.
    EXPECT_EQ(window.texts, std::vector<std::string>({"one", "two"}));
    subject.Notify(TextMsg("three"));
  }
  EXPECT_EQ(window.texts, std::vector<std::string>({"one", "two", "three"}));
  EXPECT_EQ(window.threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));

  // An observer that goes (or leaves its home) hears nothing of what waited for it.
  {
    Heard gone;
    {
      KivOrderLock::Scope held(&lock);
      gone.SetHome(&lock);
      subject.Attach(&gone);
    }
    OnAnotherThread(&lock, [&] { subject.Notify(TextMsg("never")); });
  }
  { KivOrderLock::Scope held(&lock); }
  EXPECT_EQ(window.texts.back(), "never");
  subject.Detach(&window);
  subject.Detach(&elsewhere);
  lock.ClearHome();
}

TEST(KivOrderLock, DeletionsWaitForTheNewsBeforeThemAndForTheOutermostEntry) {
  KivOrderLock lock;
  std::vector<std::string> log;
  // Without a home: at once.
  lock.DeleteLater([&] { log.push_back("at once"); });
  EXPECT_EQ(log, std::vector<std::string>({"at once"}));

  KivSubject subject;
  Heard window;
  {
    KivOrderLock::Entry entry(&lock);
    lock.SetHome();
    window.SetHome(&lock);
    subject.Attach(&window);
  }
  log.clear();
  {
    KivOrderLock::Entry outer(&lock);
    EXPECT_EQ(lock.GetEntryDepth(), 1);
    {
      // The window's code runs a modal loop; another thread closes something meanwhile, and a
      // callback inside the loop hears of it: what goes waits for the outer callback to end.
      KivOrderLock::ModalRelease modal;
      OnAnotherThread(&lock, [&] {
        subject.Notify(TextMsg("closing"));
        lock.DeleteLater([&] { log.push_back("deleted after " + window.texts.back()); });
      });
      KivOrderLock::Entry inner(&lock);
      EXPECT_EQ(lock.GetEntryDepth(), 2);
      EXPECT_EQ(window.texts, std::vector<std::string>({"closing"}));
      lock.DeleteLater([&] { log.push_back("the window's own"); });
    }
    EXPECT_TRUE(log.empty());
  }
  EXPECT_EQ(log, std::vector<std::string>({"deleted after closing", "the window's own"}));
  subject.Detach(&window);
  lock.ClearHome();
}

TEST(KivOrderLock, ModalLoopsAndDefaultProcessingGiveTheLockUpAndTakeItBack) {
  KivOrderLock lock;
  KivOrderLock other_instance;
  std::atomic<bool> taken{false};
  const auto another_thread_takes = [&](KivOrderLock* which) {
    taken.store(false);
    std::thread other([&] {
      KivOrderLock::Scope held(which);
      taken.store(true);
    });
    other.join();
    return taken.load();
  };
  KivOrderLock::Entry entry(&lock);
  KivOrderLock::Scope deeper(&lock);
  KivOrderLock::Scope second(&other_instance);
  {
    // A modal loop gives up every order lock of the thread, to the last level.
    KivOrderLock::ModalRelease modal;
    EXPECT_FALSE(lock.IsHeldHere());
    EXPECT_FALSE(other_instance.IsHeldHere());
    EXPECT_TRUE(another_thread_takes(&lock));
    {
      // A dialog's procedure takes back what its loop gave up.
      KivOrderLock::ModalCallback callback;
      EXPECT_TRUE(lock.IsHeldHere());
      EXPECT_TRUE(other_instance.IsHeldHere());
    }
    EXPECT_FALSE(lock.IsHeldHere());
  }
  EXPECT_TRUE(lock.IsHeldHere());
  {
    // Default processing gives up only what was taken for this message alone.
    KivOrderLock::DefaultProcessing defaults;
    EXPECT_TRUE(lock.IsHeldHere());  // taken twice: a handler up the stack counts on it
    EXPECT_FALSE(other_instance.IsHeldHere());
  }
  EXPECT_TRUE(other_instance.IsHeldHere());
}

TEST(KivOrderLock, RequestsToTheHostWaitUntilTheThreadLetsGoOfTheLock) {
  KivOrderLock lock;
  std::vector<std::string> log;
  lock.RunWhenReleased([&] { log.push_back("not held: at once"); });
  {
    KivOrderLock::Scope outer(&lock);
    {
      KivOrderLock::Scope inner(&lock);
      lock.RunWhenReleased([&] {
        log.push_back(lock.IsHeldHere() ? "inside" : "begin");
        // The host may call back from here and take the lock itself.
        KivOrderLock::Scope callback(&lock);
      });
      lock.RunWhenReleased([&] { log.push_back("end"); });
    }
    EXPECT_EQ(log.size(), 1u);
  }
  EXPECT_EQ(log, std::vector<std::string>({"not held: at once", "begin", "end"}));
}

}  // namespace
