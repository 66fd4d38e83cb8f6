#pragma once
// The GUI-to-synth channel: pushed by the GUI thread, drained by the synth at the start of
// every audio block.

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/core/kiv_message.h"

class KivSynthQueue {
 public:
  virtual ~KivSynthQueue() = default;
  virtual bool Pop(t_message* message) = 0;
  virtual bool Push(const t_message& message) = 0;
};

class KivSimpleSynthQueue : public KivSynthQueue {
 public:
  static constexpr int kCapacity = 10000;

  KivSimpleSynthQueue() : queue_(kCapacity) {}
  // Texts still queued pass to nobody now: they go with the queue.
  ~KivSimpleSynthQueue() override {
    t_message message;
    while (queue_.Pop(&message)) message_free_text(&message);
  }
  bool Pop(t_message* message) override { return queue_.Pop(message); }
  // False when all 10,000 nodes are in use.
  bool Push(const t_message& message) override { return queue_.Push(message); }

 private:
  KivInterruptSafeQueue<t_message> queue_;
};
