/*
 * Carries parameter messages from the posting threads to each reader's own queue and settles who
 * frees the text in them. Post takes over the text it is given: readers queue copies, then the
 * original is freed. Two counters keep the reader list from changing during a walk, at the price
 * of dropping messages posted while a reader attaches or detaches.
 */
#include "kiv/services/kiv_gui_queue.h"

#include <cstdlib>
#include <new>
#include <string>

#include "kiv/services/kiv_text_encoding.h"
#include "kiv/platform/kiv_platform.h"

void message_free_text(t_message* message) {
  if (!message_passes_text(*message)) return;
  // The release must match the allocation: heap text comes from kiv_strdup, the other kind from
  // new std::string.
  if (message->kind == message_heap_text) {
    std::free(reinterpret_cast<char*>(message->value));
  } else {
    delete reinterpret_cast<std::string*>(message->value);
  }
  // With the value cleared, a second call on the same message frees nothing.
  message->value = 0;
}

t_message message_copy_text(const t_message& message) {
  t_message copy = message;
  if (!message_passes_text(message)) return copy;
  if (message.kind == message_heap_text) {
    copy.value = reinterpret_cast<intptr_t>(kiv_strdup(message_get_text(message)));
    return copy;
  }
  const auto* text = reinterpret_cast<const std::string*>(message.value);
  try {
    copy.value = reinterpret_cast<intptr_t>(text ? new std::string(*text) : nullptr);
  } catch (const std::bad_alloc&) {
    // The copy is still delivered when memory runs out, but with a null text.
    copy.value = 0;
  }
  return copy;
}

void KivGuiQueueWriter::PostFromSource(t_module* source, int parameter_id) {
  t_message message{};
  if (kiv_module_get_parameter(source, parameter_id, &message) == 0) Post(message);
}

void KivGuiQueueWriter::PostInt(t_module* source, int parameter_id, int value) {
  Post(message_make(message_int, parameter_id, kiv_module_id(source), value));
}

void KivGuiQueueWriter::PostFloat(t_module* source, int parameter_id, float value) {
  t_message message = message_make(message_float, parameter_id, kiv_module_id(source), 0);
  message_set_float(&message, value);
  Post(message);
}

// The text is duplicated, so the caller keeps its own; Post frees the duplicate.
void KivGuiQueueWriter::PostString(t_module* source, int parameter_id, const char* text) {
  Post(message_make(message_heap_text, parameter_id, kiv_module_id(source),
                    reinterpret_cast<intptr_t>(kiv_strdup(text))));
}

void KivSplitGuiQueueWriter::Post(const t_message& message) {
  // Must come before the test of attach_count_. A reader raises its counter first and then waits
  // for this one, so at least one side sees the other.
  posting_count_.fetch_add(1);
  // The audio thread and the GUI thread post at once: the walk must be one that both may run
  // together. The handshake keeps the reader list still while it runs.
  if (attach_count_.load() == 0) NotifyConcurrently(GuiMsg(&message));
  posting_count_.fetch_sub(1);
  // Every reader took its own copy of a text (or the post was dropped): the original is ours.
  t_message original = message;
  message_free_text(&original);
}

KivSplitGuiQueueReader::KivSplitGuiQueueReader(KivSplitGuiQueueWriter* writer)
    : KivGuiQueueReader(writer), split_writer_(writer), queue_(kCapacity) {
  // Raised before the wait so that new posts skip the walk and posting_count_ can fall to zero.
  split_writer_->attach_count_.fetch_add(1);
  while (split_writer_->posting_count_.load() > 0) kiv_sleep(100);
  split_writer_->Attach(this);
  split_writer_->attach_count_.fetch_sub(1);
}

KivSplitGuiQueueReader::~KivSplitGuiQueueReader() {
  split_writer_->attach_count_.fetch_add(1);
  while (split_writer_->posting_count_.load() >= 1) kiv_sleep(10);
  split_writer_->Detach(this);
  split_writer_->attach_count_.fetch_sub(1);
  // Drained only after Detach, when no post can add to the queue; texts left in it would leak.
  t_message pending;
  while (queue_.Pop(&pending)) message_free_text(&pending);
}

// A popped text belongs to the caller, who releases it with message_free_text.
bool KivSplitGuiQueueReader::Pop(t_message* message) { return queue_.Pop(message); }

void KivSplitGuiQueueReader::OnMessage(const KivMsg& message) {
  const auto* gui = dynamic_cast<const KivSplitGuiQueueWriter::GuiMsg*>(&message);
  if (!gui) return;
  t_message copy = message_copy_text(*gui->GetMessage());
  // A full queue loses the message for this reader only, and the copy that was not queued is freed
  // here.
  if (!queue_.Push(copy)) message_free_text(&copy);
}
