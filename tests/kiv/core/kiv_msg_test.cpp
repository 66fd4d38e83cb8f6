/*
 * Follows messages from a subject to its attached observers, and checks what happens when either
 * side detaches, dies or throws in the middle of a delivery. The observers of a test write to one
 * shared log, so a single vector shows who was called and in what order. Their action hook runs
 * inside the delivery, which is how the tests interfere with a walk in progress. The link is known
 * on both sides, so the tests also look at the counts each side keeps.
 */
#include "kiv/core/kiv_msg.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TextMsg : KivMsgOf<TextMsg> {
  explicit TextMsg(std::string t) : text(std::move(t)) {}
  std::string text;
};

// Records what it receives; an optional action runs inside OnMessage.
class RecordingObserver : public KivObserver {
 public:
  // The log is borrowed, so it has to outlive the observer; the tests declare it first.
  explicit RecordingObserver(std::vector<std::string>* log, std::string name = "")
      : log_(log), name_(std::move(name)) {}

  // A message of another type leaves no log entry but still runs the action.
  void OnMessage(const KivMsg& message) override {
    if (auto* text = dynamic_cast<const TextMsg*>(&message)) {
      log_->push_back(name_ + ":" + text->text);
    } else if (dynamic_cast<const KivSubjectDiedMsg*>(&message)) {
      log_->push_back(name_ + ":died");
    }
    // Runs after the entry is written, so the log shows the delivery even if the action throws or
    // destroys the subject.
    if (action) action();
  }

  std::function<void()> action;

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

TEST(KivMsg, DeliversInAttachOrderOncePerObserver) {
  std::vector<std::string> log;
  KivSubject subject;
  RecordingObserver a(&log, "a"), b(&log, "b");
  subject.Attach(&a);
  subject.Attach(&b);
  // Attaching an observer again adds no second entry and doesn't move it: a still hears the
  // message once, ahead of b.
  subject.Attach(&a);
  subject.Notify(TextMsg("x"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x"}));
}

TEST(KivMsg, EnabledFlags) {
  std::vector<std::string> log;
  KivSubject subject;
  RecordingObserver a(&log, "a"), b(&log, "b");
  subject.Attach(&a);
  subject.Attach(&b);
  // The observer's flag silences a alone, so message 1 reaches b. The subject's flag silences
  // everyone, so message 2 reaches nobody.
  a.Enable(false);
  subject.Notify(TextMsg("1"));
  subject.Enable(false);
  subject.Notify(TextMsg("2"));
  EXPECT_EQ(log, (std::vector<std::string>{"b:1"}));
}

TEST(KivMsg, DyingSubjectTellsEachObserverOnceAndIsForgotten) {
  std::vector<std::string> log;
  RecordingObserver a(&log, "a"), b(&log, "b");
  {
    KivSubject subject;
    subject.Attach(&a);
    subject.Attach(&b);
    EXPECT_TRUE(a.Observes(&subject));
  }
  EXPECT_EQ(log, (std::vector<std::string>{"a:died", "b:died"}));
  // The observers outlive the subject here; a pointer kept after the notice would lead to a dead
  // object.
  EXPECT_EQ(a.GetSubjectCount(), 0u);
  EXPECT_EQ(b.GetSubjectCount(), 0u);
}

TEST(KivMsg, DestroyedObserverLeavesAllItsSubjects) {
  std::vector<std::string> log;
  KivSubject s1, s2;
  {
    RecordingObserver a(&log, "a");
    s1.Attach(&a);
    s2.Attach(&a);
  }
  EXPECT_EQ(s1.GetObserverCount(), 0u);
  EXPECT_EQ(s2.GetObserverCount(), 0u);
  // If the subject still listed the destroyed observer, this call would go to a dead object.
  s1.Notify(TextMsg("x"));
  EXPECT_TRUE(log.empty());
}

TEST(KivMsg, ObserversMayDetachDuringTheWalk) {
  std::vector<std::string> log;
  KivSubject subject;
  RecordingObserver a(&log, "a"), c(&log, "c");
  // On the heap because a deletes it in the middle of a walk further down.
  auto* b = new RecordingObserver(&log, "b");
  subject.Attach(&a);
  subject.Attach(b);
  subject.Attach(&c);
  // b detaches itself: c, behind it, must still be reached, once.
  b->action = [&] { subject.Detach(b); };
  subject.Notify(TextMsg("1"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "c:1"}));

  // a destroys b, which has not been reached yet: b must not be called.
  subject.Attach(b);
  log.clear();
  // Attached again, b now stands last, behind c. a is called first, so b is gone before its turn
  // comes, and c must still be reached.
  a.action = [&] { delete b; b = nullptr; };
  subject.Notify(TextMsg("2"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "c:2"}));
}

TEST(KivMsg, SubjectMayDieDuringItsOwnWalk) {
  std::vector<std::string> log;
  RecordingObserver a(&log, "a"), b(&log, "b"), c(&log, "c");
  // On the heap so that an observer can end its life from inside Notify.
  auto* subject = new KivSubject;
  subject->Attach(&a);
  subject->Attach(&b);
  subject->Attach(&c);
  b.action = [&] {
    b.action = nullptr;
    delete subject;
  };
  subject->Notify(TextMsg("x"));
  // The death notice reaches everyone; the interrupted walk stops.
  EXPECT_EQ(log, (std::vector<std::string>{"a:x", "b:x", "a:died", "b:died", "c:died"}));
  // c never received the text, as the walk ended at b, but it heard of the death and let go of the
  // subject.
  EXPECT_EQ(c.GetSubjectCount(), 0u);
}

// An exception from an observer ends that walk only: the subject forgets the walk, so later
// walks and detaches never reach its dead frame.
TEST(KivMsg, AnObserverThatThrowsEndsOnlyItsWalk) {
  std::vector<std::string> log;
  KivSubject subject;
  RecordingObserver a(&log, "a"), b(&log, "b"), c(&log, "c");
  subject.Attach(&a);
  subject.Attach(&b);
  subject.Attach(&c);
  b.action = [] { throw std::runtime_error("refused"); };
  // The exception passes through Notify to the caller, and c, behind b, doesn't get message 1.
  EXPECT_THROW(subject.Notify(TextMsg("1")), std::runtime_error);
  // Detaching in the middle of a walk is the operation that would touch a walk left over from the
  // throw.
  b.action = [&] { subject.Detach(&b); };
  subject.Notify(TextMsg("2"));
  EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "c:2"}));
}

}  // namespace
