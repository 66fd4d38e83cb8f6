/*
 * Checks a bounded queue that several threads may post to and one attached reader empties. Heap
 * texts pass along with their messages: the reader frees what it pops, and the writer frees what
 * it drops or still holds at its end.
 */
#include "kiv/services/kiv_simple_gui_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kiv/services/kiv_text_encoding.h"

namespace {

t_message IntMessage(int module_id, int value) {
  return message_make(message_int, 1, module_id, value);
}

t_message TextMessage(const char* text) {
  // The message carries the copy's address as an integer, so the copy lives until the queue or the
  // reader frees it.
  return message_make(message_heap_text, 2, 9, reinterpret_cast<intptr_t>(kiv_strdup(text)));
}

TEST(KivSimpleGuiQueue, ThePostsOfEachThreadComeOutInOrderAndTextsPassToTheReader) {
  KivSimpleGuiQueueWriter writer;
  KivSimpleGuiQueueReader reader(&writer);
  ASSERT_TRUE(reader.IsConnected());
  constexpr int kPerThread = 2000;
  std::vector<std::thread> posters;
  for (int module = 1; module <= 3; ++module) {
    posters.emplace_back([&writer, module] {
      for (int i = 0; i < kPerThread; ++i) writer.Post(IntMessage(module, i));
    });
  }
  // Indexed by module id, so slot 0 stays unused. Posts of different threads may mix freely; order
  // is checked within each module.
  int next[4] = {0, 0, 0, 0};
  int popped = 0;
  t_message message;
  while (popped < 3 * kPerThread) {
    if (!reader.Pop(&message)) {
      std::this_thread::yield();
      continue;
    }
    ASSERT_EQ(message.value, next[message.module_id]++) << "module " << message.module_id;
    ++popped;
  }
  for (std::thread& poster : posters) poster.join();
  EXPECT_FALSE(reader.Pop(&message));

  writer.Post(TextMessage("knob"));
  ASSERT_TRUE(reader.Pop(&message));
  EXPECT_STREQ(message_get_text(message), "knob");
  message_free_text(&message);  // the reader's to free
}

TEST(KivSimpleGuiQueue, AFullQueueDropsThePostAndItsText) {
  KivSimpleGuiQueueWriter writer;
  for (int i = 0; i < KivSimpleGuiQueueWriter::kCapacity; ++i) writer.Post(IntMessage(1, i));
  writer.Post(TextMessage("lost"));  // freed by the writer: the leak check would see it
  // Attaching after the posts still yields all of them, because the writer holds the messages
  // itself.
  KivSimpleGuiQueueReader reader(&writer);
  t_message message;
  int count = 0;
  while (reader.Pop(&message)) {
    EXPECT_EQ(message.kind, message_int);
    ++count;
  }
  EXPECT_EQ(count, KivSimpleGuiQueueWriter::kCapacity);
}

TEST(KivSimpleGuiQueue, OneReaderPerWriterAndOnlyForASimpleWriter) {
  KivSimpleGuiQueueWriter writer;
  writer.Post(TextMessage("left for the writer to free"));
  {
    KivSimpleGuiQueueReader first(&writer);
    KivSimpleGuiQueueReader second(&writer);
    EXPECT_TRUE(first.IsConnected());
    EXPECT_FALSE(second.IsConnected()) << "a second consumer would break the queue";
    t_message message;
    // A message is waiting, so this fails because the reader was refused and not because the queue
    // is empty.
    EXPECT_FALSE(second.Pop(&message));
  }
  KivSimpleGuiQueueReader after(&writer);
  EXPECT_TRUE(after.IsConnected()) << "the first reader left";

  KivSplitGuiQueueWriter split;
  KivSimpleGuiQueueReader other(&split);
  EXPECT_FALSE(other.IsConnected());
  // A null writer gives an unconnected reader whose Pop fails.
  KivSimpleGuiQueueReader none(nullptr);
  t_message message;
  EXPECT_FALSE(none.Pop(&message));
}

}  // namespace
