/*
 * Moves messages, and the ownership of their texts, from a writer's queue to the single reader
 * that has claimed it.
 */
#include "kiv/services/kiv_simple_gui_queue.h"

KivSimpleGuiQueueWriter::KivSimpleGuiQueueWriter() : queue_(kCapacity) {}

KivSimpleGuiQueueWriter::~KivSimpleGuiQueueWriter() {
  t_message pending;
  while (queue_.Pop(&pending)) message_free_text(&pending);
}

void KivSimpleGuiQueueWriter::Post(const t_message& message) {
  if (queue_.Push(message)) return;
  t_message dropped = message;
  message_free_text(&dropped);
}

KivSimpleGuiQueueReader::KivSimpleGuiQueueReader(KivGuiQueueWriter* writer)
    : KivGuiQueueReader(writer) {
  auto* simple = dynamic_cast<KivSimpleGuiQueueWriter*>(writer);
  // The exchange tests and claims in one step, so two readers cannot both win.
  if (simple && !simple->has_reader_.exchange(true)) simple_writer_ = simple;
}

KivSimpleGuiQueueReader::~KivSimpleGuiQueueReader() {
  // The writer must outlive its reader; clearing the flag lets another attach.
  if (simple_writer_) simple_writer_->has_reader_.store(false);
}

bool KivSimpleGuiQueueReader::Pop(t_message* message) {
  return simple_writer_ && simple_writer_->queue_.Pop(message);
}
