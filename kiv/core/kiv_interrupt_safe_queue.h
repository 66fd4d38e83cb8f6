#pragma once
// The fixed-capacity queue between the audio thread and the GUI thread: any number of threads
// push without locks and without allocating; exactly one thread pops. A push never waits: when
// every node is in use it fails and the caller drops the record. Records of one pushing thread
// come out in the order they were pushed.
//
// Nodes live in one array allocated at construction and are linked by index. A node is always
// in exactly one of: the free list (a stack), the inbox (a stack of pushed nodes, newest first),
// the reader's private first-in-first-out list, or the hands of a push or pop in progress.
//
// The free list head carries a change counter beside the node index in one 64-bit word. Without
// it, a pusher that read head A and its next link B could be overtaken by other threads that take
// A, queue it, pop it and return it, and its swap from A to B would then succeed with a stale B.

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

template <class T>
class KivInterruptSafeQueue {
  static_assert(std::is_trivially_copyable<T>::value, "records are copied by value");

 public:
  explicit KivInterruptSafeQueue(int capacity)
      : nodes_(capacity > 0 ? new (std::nothrow) Node[capacity] : nullptr),
        capacity_(nodes_ ? capacity : 0) {
    Reset();
  }
  virtual ~KivInterruptSafeQueue() = default;
  KivInterruptSafeQueue(const KivInterruptSafeQueue&) = delete;
  KivInterruptSafeQueue& operator=(const KivInterruptSafeQueue&) = delete;

  int GetCapacity() const { return capacity_; }

  // Any thread. False when no node is free; the record is then not queued.
  bool Push(const T& record) {
    const uint32_t node = TakeFreeNode();
    if (node == kNone) return false;
    At(node).record = record;
    uint32_t head = inbox_.load(std::memory_order_relaxed);
    do {
      At(node).next.store(head, std::memory_order_relaxed);
    } while (!inbox_.compare_exchange_weak(head, node, std::memory_order_release,
                                           std::memory_order_relaxed));
    return true;
  }

  // Reader thread only: copies out the oldest record and frees its node; false when empty.
  bool Pop(T* out) {
    const uint32_t node = FirstQueued();
    if (node == kNone) return false;
    reader_first_ = At(node).next.load(std::memory_order_relaxed);
    *out = At(node).record;
    ReturnFreeNode(node);
    return true;
  }

  // Reader thread only: copies out the oldest record and leaves it queued.
  bool Peek(T* out) {
    const uint32_t node = FirstQueued();
    if (node == kNone) return false;
    *out = At(node).record;
    return true;
  }

  // Empties the queue and frees every node. Only while no other thread uses the queue.
  void Reset() {
    inbox_.store(kNone);
    reader_first_ = kNone;
    uint64_t free_head = kNone;
    for (int i = 0; i < capacity_; ++i) {
      const uint32_t node = static_cast<uint32_t>(i) + 1;
      At(node).next.store(static_cast<uint32_t>(free_head), std::memory_order_relaxed);
      free_head = node;
    }
    free_head_.store(free_head);
  }

 private:
  // Node references are index + 1, so that 0 means none.
  static constexpr uint32_t kNone = 0;

  struct Node {
    std::atomic<uint32_t> next{kNone};
    T record{};
  };

  Node& At(uint32_t node) { return nodes_[node - 1]; }

  static uint32_t NodeOf(uint64_t head) { return static_cast<uint32_t>(head); }
  static uint64_t NextHead(uint64_t head, uint32_t node) {
    return (((head >> 32) + 1) << 32) | node;
  }

  uint32_t TakeFreeNode() {
    uint64_t head = free_head_.load(std::memory_order_acquire);
    for (;;) {
      const uint32_t node = NodeOf(head);
      if (node == kNone) return kNone;
      const uint32_t next = At(node).next.load(std::memory_order_relaxed);
      if (free_head_.compare_exchange_weak(head, NextHead(head, next), std::memory_order_acquire,
                                           std::memory_order_acquire)) {
        return node;
      }
    }
  }

  void ReturnFreeNode(uint32_t node) {
    uint64_t head = free_head_.load(std::memory_order_relaxed);
    do {
      At(node).next.store(NodeOf(head), std::memory_order_relaxed);
    } while (!free_head_.compare_exchange_weak(head, NextHead(head, node),
                                               std::memory_order_release,
                                               std::memory_order_relaxed));
  }

  // The first node of the reader's list, refilled from the inbox (reversed into push order)
  // when the list is empty.
  uint32_t FirstQueued() {
    if (reader_first_ != kNone) return reader_first_;
    uint32_t chain = inbox_.exchange(kNone, std::memory_order_acquire);
    uint32_t reversed = kNone;
    while (chain != kNone) {
      const uint32_t next = At(chain).next.load(std::memory_order_relaxed);
      At(chain).next.store(reversed, std::memory_order_relaxed);
      reversed = chain;
      chain = next;
    }
    reader_first_ = reversed;
    return reader_first_;
  }

  std::unique_ptr<Node[]> nodes_;
  int capacity_;
  std::atomic<uint64_t> free_head_{kNone};
  std::atomic<uint32_t> inbox_{kNone};
  uint32_t reader_first_ = kNone;  // the reader's list, linked through the nodes
};
