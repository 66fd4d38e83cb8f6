/*
 * Pins down when the mutex can be taken: not before Init or after Term, again by the thread that
 * holds it, and by another thread only once it is free. The scoped lock and the global lock are
 * held to their own initialisation rules. Failures show only in return values or IsLocked.
 */
#include "kiv/core/kiv_mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(KivMutex, OnlyTheInfiniteTimeoutLocks) {
  KivMutex mutex;
  EXPECT_FALSE(mutex.Lock(KivMutex::kWaitForever)) << "no section before Init";
  EXPECT_FALSE(mutex.Unlock());
  ASSERT_TRUE(mutex.Init());
  // A finite timeout is refused even though the mutex is free, so no Unlock is owed for it.
  EXPECT_FALSE(mutex.Lock(0));
  EXPECT_FALSE(mutex.Lock(100));
  EXPECT_TRUE(mutex.Lock(KivMutex::kWaitForever));
  EXPECT_TRUE(mutex.Lock(KivMutex::kWaitForever)) << "re-entrant on the holding thread";
  // Each successful lock needs its own unlock, hence two.
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(mutex.Unlock());
  mutex.Term();
  EXPECT_FALSE(mutex.Lock(KivMutex::kWaitForever));
}

TEST(KivMutex, TryLockTakesOnlyAMutexNoOtherThreadHolds) {
  KivMutex mutex;
  EXPECT_FALSE(mutex.TryLock()) << "no section before Init";
  ASSERT_TRUE(mutex.Init());
  ASSERT_TRUE(mutex.TryLock());
  EXPECT_TRUE(mutex.TryLock()) << "re-entrant on the holding thread";
  bool taken_elsewhere = true;
  // The attempt must come from another thread, since the holder would get in by re-entry. Joining
  // at once makes the result ready to read.
  std::thread([&] { taken_elsewhere = mutex.TryLock(); }).join();
  EXPECT_FALSE(taken_elsewhere);
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(mutex.Unlock());
  std::thread([&] {
    taken_elsewhere = mutex.TryLock();
    if (taken_elsewhere) mutex.Unlock();
  }).join();
  EXPECT_TRUE(taken_elsewhere);
}

TEST(KivMutex, ScopedLock) {
  KivAutoInitMutex mutex;
  {
    KivMutexLock lock(&mutex);
    EXPECT_TRUE(lock.IsLocked());
  }
  KivMutex uninitialised;
  // A constructor can't return a failure, so IsLocked is where the caller learns that nothing is
  // held.
  KivMutexLock lock(&uninitialised);
  EXPECT_FALSE(lock.IsLocked());
}

TEST(KivMutex, GlobalLockInitialisesOnce) {
  // The global lock may be left over from earlier code; ending it first gives a known start,
  // whatever this returns.
  kiv_global_lock_term();
  EXPECT_TRUE(kiv_global_lock_init());
  EXPECT_FALSE(kiv_global_lock_init());
  EXPECT_TRUE(kiv_global_lock()->IsInitialized());
  EXPECT_TRUE(kiv_global_lock_term());
  EXPECT_FALSE(kiv_global_lock_term());
}

}  // namespace
