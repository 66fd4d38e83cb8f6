/*
 * Checks a fixed-capacity queue that hands records on in push order and answers false, without
 * waiting, when it is full or empty. The first tests use one thread and pin down those edges
 * together with Peek and Reset. The last sets four producers against one consumer and checks each
 * record on arrival. A refused record stays with the caller, who decides whether to try again.
 */
#include "kiv/core/kiv_interrupt_safe_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Sender and position in that sender's stream: enough for the consumer to notice a lost, repeated
// or reordered record.
struct Record {
  int producer;
  int sequence;
};

TEST(KivInterruptSafeQueue, CapacityIsFixed) {
  KivInterruptSafeQueue<int> queue(2);
  EXPECT_TRUE(queue.Push(1));
  EXPECT_TRUE(queue.Push(2));
  EXPECT_FALSE(queue.Push(3));
  int out;
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(out, 1);
  // The pop gave back one place, so exactly one more push fits: 4 is taken, 5 is refused.
  EXPECT_TRUE(queue.Push(4));
  EXPECT_FALSE(queue.Push(5));
}

TEST(KivInterruptSafeQueue, KeepsPushOrderAcrossPops) {
  KivInterruptSafeQueue<int> queue(8);
  int out;
  EXPECT_FALSE(queue.Pop(&out));
  queue.Push(1);
  queue.Push(2);
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(out, 1);
  queue.Push(3);
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(out, 2);
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(out, 3);
  EXPECT_FALSE(queue.Pop(&out));
}

TEST(KivInterruptSafeQueue, PeekLeavesTheRecordQueued) {
  KivInterruptSafeQueue<int> queue(4);
  int out = 0;
  EXPECT_FALSE(queue.Peek(&out));
  queue.Push(7);
  ASSERT_TRUE(queue.Peek(&out));
  EXPECT_EQ(out, 7);
  ASSERT_TRUE(queue.Peek(&out));
  EXPECT_EQ(out, 7);
  ASSERT_TRUE(queue.Pop(&out));
  EXPECT_EQ(out, 7);
  EXPECT_FALSE(queue.Pop(&out));
}

TEST(KivInterruptSafeQueue, ResetFreesEveryNode) {
  KivInterruptSafeQueue<int> queue(3);
  queue.Push(1);
  queue.Push(2);
  int out;
  // One record is popped before the reset, so the queue holds both used and returned nodes.
  // Afterwards all three places must be free again, and no more than three.
  queue.Pop(&out);
  queue.Push(3);
  queue.Reset();
  EXPECT_FALSE(queue.Pop(&out));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.Push(i));
  EXPECT_FALSE(queue.Push(9));
}

// Several producers push numbered records as fast as they can into a small queue while one
// consumer pops: every accepted record comes out exactly once, each producer's records in order,
// and a refused push leaves the queue's contents intact.
TEST(KivInterruptSafeQueue, ManyProducersOneConsumer) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 50000;
  KivInterruptSafeQueue<Record> queue(64);
  std::atomic<int> producers_done{0};
  // Each producer writes only its own element, and the sum is taken after the joins, so plain ints
  // suffice.
  std::vector<int> refused(kProducers, 0);

  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    // p is captured by value because the loop changes it while the thread is already running.
    producers.emplace_back([&, p] {
      for (int s = 0; s < kPerProducer; ++s) {
        // Retries the same sequence number until it is accepted, so a refusal leaves no gap in the
        // stream.
        while (!queue.Push(Record{p, s})) {
          ++refused[p];
          std::this_thread::yield();
        }
      }
      producers_done.fetch_add(1);
    });
  }

  std::vector<int> next(kProducers, 0);
  int received = 0;
  bool in_order = true;
  Record record;
  while (received < kProducers * kPerProducer) {
    if (!queue.Pop(&record)) {
      // Everything pushed before the last producer finished is visible by now.
      const bool finished = producers_done.load() == kProducers;
      if (!queue.Pop(&record)) {
        // The counter was read before this second pop. If all producers were done by then and the
        // queue is still empty, nothing more can come, and leaving makes the count check fail
        // instead of looping forever.
        if (finished) break;
        continue;
      }
    }
    // next[p] holds the sequence number due from producer p: after its records 0, 1 and 2 it is 3.
    in_order = in_order && record.producer >= 0 && record.producer < kProducers &&
               record.sequence == next[record.producer];
    ++next[record.producer];
    ++received;
  }
  for (auto& t : producers) t.join();

  EXPECT_TRUE(in_order);
  EXPECT_EQ(received, kProducers * kPerProducer);
  for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer);
  EXPECT_FALSE(queue.Pop(&record));
  int total_refused = 0;
  for (int r : refused) total_refused += r;
  // The number of refusals depends on thread timing, so it is reported and not checked.
  RecordProperty("refused_pushes", total_refused);
}

}  // namespace
