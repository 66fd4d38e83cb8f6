#pragma once
// The synth-to-GUI channel of a form with exactly one reader per writer (the standalone program
// and the DXi form): the writer owns one queue that any thread posts into without locks, waits
// or allocation; its one reader pops on the GUI thread. A text posted passes to the queue and
// then to the reader that pops it; a post into a full queue is dropped and its text freed.

#include <atomic>

#include "kiv/services/kiv_gui_queue.h"

class KivSimpleGuiQueueWriter : public KivGuiQueueWriter {
 public:
  static constexpr int kCapacity = 10000;

  KivSimpleGuiQueueWriter();
  // Frees the texts nobody popped.
  ~KivSimpleGuiQueueWriter() override;

  void Post(const t_message& message) override;

 private:
  friend class KivSimpleGuiQueueReader;
  KivInterruptSafeQueue<t_message> queue_;
  // The queue has one consumer: a second reader is refused.
  std::atomic<bool> has_reader_{false};
};

class KivSimpleGuiQueueReader : public KivGuiQueueReader {
 public:
  // Reads the writer when it is a simple writer that has no reader yet; otherwise it reads
  // nothing.
  explicit KivSimpleGuiQueueReader(KivGuiQueueWriter* writer);
  ~KivSimpleGuiQueueReader() override;

  // The oldest message; false when there is none (or no writer). The reader owns its text.
  bool Pop(t_message* message) override;
  bool IsConnected() const { return simple_writer_ != nullptr; }

 private:
  KivSimpleGuiQueueWriter* simple_writer_ = nullptr;
};
