/*
 * Drives the timer callback, the stopwatch, the clock helpers and the application's tooltip
 * handling. Most timer tests need no message loop: they hand the callback's current id to the
 * timer procedure, which finds the object by that id and walks its clients. Clients may add,
 * remove, stop or even destroy the callback during that walk, and the tests fix what each of these
 * does to the entries and the id. A removed client's entry stays in the list until a later tick
 * drops it.
 */
#include "kiv/services/kiv_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "kiv/gui/kiv_application.h"
#include "kiv/services/kiv_clock.h"
#include "kiv/platform/kiv_platform.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

class CountingClient : public KivTimerClient {
 public:
  void OnTimer() override {
    // Counted before the action runs, so the call is on record even if the action destroys the
    // callback.
    ++calls;
    if (action) action();
  }
  int calls = 0;
  std::function<void()> action;
};

// Delivers one tick at once. The id is read anew for each tick because a new period replaces it
// and stopping sets it to 0.
void TickNow(const KivTimerCallback& callback) {
  kiv_timer_proc(nullptr, 0x113, callback.GetTimerId(), 0);
}

TEST(KivTimerCallback, RunsATimerExactlyWhileItHasEntries) {
  KivTimerCallback callback;
  callback.SetPeriod(10);
  // Setting a period starts nothing; the timer begins with the first client.
  EXPECT_EQ(callback.GetTimerId(), 0u);
  CountingClient a;
  callback.AddClient(&a);
  callback.AddClient(&a);  // one entry only
  ASSERT_NE(callback.GetTimerId(), 0u);
  EXPECT_EQ(callback.GetEntryCount(), 1);
  TickNow(callback);
  EXPECT_EQ(a.calls, 1);
  callback.RemoveClient(&a);
  // Kept because the next tick sets the id to 0, and the old one is needed to imitate a late tick.
  const uintptr_t id = callback.GetTimerId();
  TickNow(callback);  // drops the entry and ends the timer
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(callback.GetEntryCount(), 0);
  EXPECT_EQ(callback.GetTimerId(), 0u);
  kiv_timer_proc(nullptr, 0x113, id, 0);  // an id no longer mapped: nothing happens
  EXPECT_EQ(a.calls, 1);
}

TEST(KivTimerCallback, RemoveThenAddBeforeTheTickGivesOneLiveEntry) {
  KivTimerCallback callback;
  CountingClient a;
  callback.AddClient(&a);
  callback.RemoveClient(&a);
  callback.AddClient(&a);
  // Adding again does not revive the removed entry: the list holds the dead one and a new live
  // one. The tick drops the first and calls the second, so the client is called once, not twice.
  EXPECT_EQ(callback.GetEntryCount(), 2);
  TickNow(callback);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(callback.GetEntryCount(), 1);
}

TEST(KivTimerCallback, ClientThatRemovesItselfIsNotCalledAgain) {
  KivTimerCallback callback;
  CountingClient a, b;
  // The client leaves the list while it is being walked; b, which comes after it, must still be
  // reached in the same tick.
  a.action = [&] { callback.RemoveClient(&a); };
  callback.AddClient(&a);
  callback.AddClient(&b);
  TickNow(callback);
  TickNow(callback);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);
  callback.RemoveClient(&b);
  TickNow(callback);
  EXPECT_EQ(callback.GetTimerId(), 0u);
}

TEST(KivTimerCallback, ClientMayAddOthersAndStopTheCallback) {
  KivTimerCallback callback;
  CountingClient a, b;
  a.action = [&] { callback.AddClient(&b); };
  callback.AddClient(&a);
  TickNow(callback);
  EXPECT_EQ(b.calls, 1);  // appended during the walk, reached in the same tick
  // Unlike RemoveClient, Stop empties the list and ends the timer without waiting for another
  // tick, and it resets the period to 0.
  a.action = [&] { callback.Stop(); };
  TickNow(callback);
  EXPECT_EQ(callback.GetEntryCount(), 0);
  EXPECT_EQ(callback.GetTimerId(), 0u);
  EXPECT_EQ(callback.GetPeriod(), 0);
}

TEST(KivTimerCallback, ClientMayDestroyTheCallbackInsideItsTick) {
  auto callback = std::make_unique<KivTimerCallback>();
  CountingClient a, b;
  // Once this action returns, the walk must not touch the callback or go on to b, since the object
  // is gone. The id is held in a local for the second call, which comes after the destruction.
  a.action = [&] { callback.reset(); };
  callback->AddClient(&a);
  callback->AddClient(&b);
  const uintptr_t id = callback->GetTimerId();
  kiv_timer_proc(nullptr, 0x113, id, 0);
  EXPECT_EQ(callback, nullptr);
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 0);
  kiv_timer_proc(nullptr, 0x113, id, 0);  // unmapped by the destructor
  EXPECT_EQ(a.calls, 1);
}

TEST(KivTimerCallback, NewPeriodGivesANewIdThatReachesTheSameObject) {
  KivTimerCallback callback;
  CountingClient a;
  callback.AddClient(&a);
  const uintptr_t first = callback.GetTimerId();
  // Changing the period of a running timer replaces the timer, while the client entries stay.
  EXPECT_TRUE(callback.SetPeriod(20));
  EXPECT_EQ(callback.GetPeriod(), 20);
  EXPECT_NE(callback.GetTimerId(), first);
  TickNow(callback);
  EXPECT_EQ(a.calls, 1);
}

#ifdef _WIN32
TEST(KivTimerCallback, RealThreadTimerTicksThroughTheMessageLoop) {
  KivTimerCallback callback;
  callback.SetPeriod(10);
  CountingClient a;
  callback.AddClient(&a);
  // Dispatches messages until the client has the wanted number of calls. The limit of five seconds
  // turns a timer that never ticks into a failed expectation instead of a hang.
  auto pump_until = [&](int calls) {
    const DWORD deadline = GetTickCount() + 5000;
    MSG message;
    while (a.calls < calls && GetTickCount() < deadline) {
      // Peeking does not block, so the deadline is checked even when no message arrives.
      if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&message);
      } else {
        Sleep(1);
      }
    }
  };
  pump_until(3);
  EXPECT_GE(a.calls, 3);
  callback.SetPeriod(15);
  const int before = a.calls;
  pump_until(before + 2);
  EXPECT_GE(a.calls, before + 2);
  callback.Stop();
}
#endif

TEST(KivStopwatch, MeasuresMicroseconds) {
  KivStopwatch* stopwatch = kiv_stopwatch_new();
  ASSERT_NE(stopwatch, nullptr);
  kiv_stopwatch_start(stopwatch);
  kiv_sleep(20);
  const double elapsed = kiv_stopwatch_elapsed(stopwatch);
  // 20 ms are 20000 microseconds. The lower bound allows for a coarse sleep, the upper one for a
  // busy machine.
  EXPECT_GE(elapsed, 15000.0);
  EXPECT_LT(elapsed, 5000000.0);
  kiv_stopwatch_delete(stopwatch);
}

TEST(KivStopwatch, MillisecondClockCountsInSteps) {
  // The choice of clock is not tied to one stopwatch, so it is switched back below, after the
  // elapsed time has been read with the same clock that started it.
  kiv_stopwatch_choose_clock(false);
  KivStopwatch stopwatch;
  kiv_stopwatch_start(&stopwatch);
  kiv_sleep(5);
  const double elapsed = kiv_stopwatch_elapsed(&stopwatch);
  kiv_stopwatch_choose_clock(true);
  EXPECT_GT(elapsed, 0.0);
  // The result is still in microseconds, so whole milliseconds are multiples of 1000.
  EXPECT_EQ(std::fmod(elapsed, 1000.0), 0.0);
}

TEST(KivClock, LocalTimeAndInstance) {
  const std::tm now = kiv_local_time();
  // tm_year counts from 1900, so 120 means 2020.
  EXPECT_GE(now.tm_year, 120);
  EXPECT_GE(now.tm_mday, 1);
  EXPECT_EQ(kiv_get_instance(), nullptr);
  int module = 0;
  kiv_set_instance(&module);
  EXPECT_EQ(kiv_get_instance(), &module);
  // The stored pointer would otherwise outlive the local variable it points to.
  kiv_set_instance(nullptr);
}

class TestApplication : public KivApplication {
 public:
  KivWindow* GetMainWindow() override { return nullptr; }
  int hidden = 0;

 protected:
  void HideTooltipPopup() override { ++hidden; }
};

// The flag decides whether the hook is called, and hiding clears it.
TEST(KivApplication, HideTooltipHidesOnlyAShownPopup) {
  TestApplication application;
  application.HideTooltip();
  EXPECT_EQ(application.hidden, 0);
  application.tooltip_shown = true;
  application.HideTooltip();
  EXPECT_EQ(application.hidden, 1);
  EXPECT_FALSE(application.tooltip_shown);
}

}  // namespace
