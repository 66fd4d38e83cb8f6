/*
 * Takes KivThread through its life: start, run, exit code, stop and start again, and also the
 * adopted mode, which runs no function. Thread functions and tests talk through the atomics of a
 * Probe passed as the user pointer, so the tests wait for flags and not for guessed times. The
 * thread uses the Probe until its function ends, so each test stops its thread before the Probe
 * goes.
 */
#include "kiv/core/kiv_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Waits without calling Stop, because Stop clears the exit code that the tests read afterwards.
void WaitWhileRunning(KivThread& thread) {
  while (thread.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct Probe {
  // Set by the test to let WaitForRelease return.
  std::atomic<bool> release{false};
  // Written by the started thread; a value other than null also tells the test that the function
  // is running.
  std::atomic<KivThread*> current{nullptr};
  // Stays false as long as Exit doesn't return to its caller.
  std::atomic<bool> after_exit{false};
};

unsigned WaitForRelease(KivThread* thread, void* user) {
  auto* probe = static_cast<Probe*>(user);
  // Stored before the wait, so the test can compare it while the thread is still alive.
  probe->current.store(KivThread::Current());
  while (!probe->release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return 17;
}

unsigned ExitEarly(KivThread* thread, void* user) {
  // The code tells the two ways out apart: 5 if Exit ended the thread, 6 if the function had run
  // on to its return.
  thread->Exit(5);
  static_cast<Probe*>(user)->after_exit.store(true);  // never reached
  return 6;
}

TEST(KivThread, RunsUntilItsFunctionReturnsAndKnowsItself) {
  Probe probe;
  KivThread thread;
  EXPECT_FALSE(thread.IsRunning()) << "not started";
  ASSERT_TRUE(thread.Start(&WaitForRelease, &probe, KivThread::kNormal));
  // The refusal leaves the running thread alone: its exit code 17 still arrives below.
  EXPECT_FALSE(thread.Start(&WaitForRelease, &probe, KivThread::kNormal)) << "has a thread";
  while (!probe.current.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(probe.current.load(), &thread);
  // Current answers for the calling thread, and the test's thread was not started through a
  // KivThread.
  EXPECT_EQ(KivThread::Current(), nullptr) << "this thread has no object";
  EXPECT_TRUE(thread.IsRunning());
  probe.release.store(true);
  WaitWhileRunning(thread);
  EXPECT_EQ(thread.GetExitCode(), 17u);
  thread.Stop();
  EXPECT_EQ(thread.GetExitCode(), 0u) << "Stop clears the object";
  EXPECT_FALSE(thread.IsRunning());

  // Stopped, the object starts a thread again.
  Probe again;
  // Released in advance, so the function returns at its first look at the flag.
  again.release.store(true);
  ASSERT_TRUE(thread.Start(&WaitForRelease, &again, KivThread::kBelowNormal));
  WaitWhileRunning(thread);
  thread.Stop();
}

TEST(KivThread, ExitEndsTheThreadAtOnceWithItsCode) {
  Probe probe;
  KivThread thread;
  ASSERT_TRUE(thread.Start(&ExitEarly, &probe, KivThread::kNormal));
  WaitWhileRunning(thread);
  EXPECT_EQ(thread.GetExitCode(), 5u);
  EXPECT_FALSE(probe.after_exit.load());
  thread.Exit(9);  // not the thread's own: nothing
  EXPECT_EQ(thread.GetExitCode(), 5u);
  thread.Stop();
}

TEST(KivThread, StartRefusals) {
  Probe probe;
  KivThread no_function;
  EXPECT_FALSE(no_function.Start(nullptr, &probe, KivThread::kNormal));
  EXPECT_FALSE(no_function.IsRunning());

  KivThread adopted(true);
  // An adopted object takes neither a function nor a user pointer; either one alone is enough for
  // a refusal.
  EXPECT_FALSE(adopted.Start(&WaitForRelease, nullptr, KivThread::kNormal))
      << "an adopted thread runs no function";
  EXPECT_FALSE(adopted.Start(nullptr, &probe, KivThread::kNormal));
  ASSERT_TRUE(adopted.Start(nullptr, nullptr, KivThread::kNormal));
  EXPECT_TRUE(adopted.IsRunning());
  EXPECT_EQ(KivThread::Current(), nullptr) << "adopted threads are not listed";
  adopted.Exit(3);  // nothing for an adopted thread: this thread goes on
  adopted.Stop();
  EXPECT_FALSE(adopted.IsRunning());
}

TEST(KivThread, PrioritiesGiveTheirLevels) {
  // The last two values match no named priority and fall back to the normal level.
  const struct {
    int priority;
    KivThreadLevel level;
  } cases[] = {
      {KivThread::kBelowNormal, KivThreadLevel::kBelowNormal},
      {KivThread::kNormal, KivThreadLevel::kNormal},
      {KivThread::kTimeCritical, KivThreadLevel::kTimeCritical},
      {7, KivThreadLevel::kNormal},
      {-1, KivThreadLevel::kNormal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KivThread::LevelFor(c.priority), c.level) << c.priority;
#ifdef _WIN32
    // The system's own account of the running thread.
    Probe probe;
    // A new object for each case, since one that has a thread refuses another Start.
    KivThread thread;
    ASSERT_TRUE(thread.Start(&WaitForRelease, &probe, c.priority));
    EXPECT_EQ(thread.GetLevel(), c.level) << c.priority;
    // Released only after the level was read, so the answer concerns a thread that is still
    // running.
    probe.release.store(true);
    WaitWhileRunning(thread);
    thread.Stop();
#endif
  }
}

}  // namespace
