#include "kiv/services/kiv_gui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kiv/services/kiv_queue_sink.h"
#include "kiv/services/kiv_synth_queue.h"
#include "kiv/services/kiv_text_encoding.h"

// A stand-in for the engine's module record: an id and the parameters it knows.
struct t_module {
  int id;
  int known_parameter;
};

int kiv_module_id(const t_module* module) { return module->id; }

int kiv_module_get_parameter(t_module* module, int parameter_id, t_message* message) {
  if (parameter_id != module->known_parameter) return 1;
  *message = message_make(message_int, parameter_id, module->id, 42);
  return 0;
}

namespace {

// Collects what a writer posts, as a plain single-reader channel would.
class CollectingWriter : public KivGuiQueueWriter {
 public:
  void Post(const t_message& message) override { posted.push_back(message); }
  std::vector<t_message> posted;
};

TEST(KivGuiQueueWriter, PostingOperations) {
  t_module module{605, 3};
  CollectingWriter writer;
  writer.PostFromSource(&module, 3);
  writer.PostFromSource(&module, 4);  // not a parameter of the module: nothing posted
  writer.PostInt(&module, 1, -7);
  writer.PostFloat(&module, 2, 0.25f);
  writer.PostString(&module, 5, "Scale");
  writer.PostString(&module, 6, nullptr);
  ASSERT_EQ(writer.posted.size(), 5u);

  EXPECT_EQ(writer.posted[0].kind, message_int);
  EXPECT_EQ(writer.posted[0].value, 42);
  EXPECT_EQ(writer.posted[1].kind, message_int);
  EXPECT_EQ(writer.posted[1].module_id, 605);
  EXPECT_EQ(writer.posted[1].value, -7);
  EXPECT_EQ(writer.posted[2].kind, message_float);
  EXPECT_EQ(message_get_float(writer.posted[2]), 0.25f);
  EXPECT_EQ(writer.posted[3].kind, message_heap_text);
  EXPECT_STREQ(message_get_text(writer.posted[3]), "Scale");
  EXPECT_EQ(writer.posted[4].kind, message_heap_text);
  EXPECT_EQ(writer.posted[4].value, 0);
  for (auto& message : writer.posted) message_free_text(&message);
}

TEST(KivSimpleSynthQueue, RefusesThe10001stMessage) {
  KivSimpleSynthQueue queue;
  const t_message message = message_make(message_int, 1, 600, 64);
  for (int i = 0; i < KivSimpleSynthQueue::kCapacity; ++i) ASSERT_TRUE(queue.Push(message));
  EXPECT_FALSE(queue.Push(message));
  t_message out;
  EXPECT_TRUE(queue.Pop(&out));
  EXPECT_TRUE(queue.Push(message));
}

// Texts still queued when the queue goes pass to nobody: the queue frees them (the leak checker
// watches).
TEST(KivSimpleSynthQueue, FreesTheTextsItStillHolds) {
  KivSimpleSynthQueue queue;
  ASSERT_TRUE(queue.Push(message_make(message_heap_text, 5, 600,
                                      reinterpret_cast<intptr_t>(kiv_strdup("Scale")))));
  ASSERT_TRUE(queue.Push(t_message{message_string_object, 5, 600,
                                   reinterpret_cast<intptr_t>(new std::string(100, 's')), 1}));
}

TEST(KivSplitGuiQueue, EachReaderGetsEveryPostOnce) {
  t_module module{600, 0};
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader first(&writer), second(&writer);
  writer.PostInt(&module, 9, 64);
  for (KivSplitGuiQueueReader* reader : {&first, &second}) {
    t_message out;
    ASSERT_TRUE(reader->Pop(&out));
    EXPECT_EQ(out.parameter_id, 9);
    EXPECT_EQ(out.value, 64);
    EXPECT_FALSE(reader->Pop(&out));
  }
}

// Under the sanitizers, a double free or a leak of the broadcast text fails this test.
TEST(KivSplitGuiQueue, TextBroadcastGivesEachReaderItsOwnCopy) {
  t_module module{600, 0};
  KivSplitGuiQueueWriter writer;
  auto* first = new KivSplitGuiQueueReader(&writer);
  auto* second = new KivSplitGuiQueueReader(&writer);
  writer.PostString(&module, 1, "Bowed Cello");
  writer.PostString(&module, 2, "left pending");

  t_message a, b;
  ASSERT_TRUE(first->Pop(&a));
  ASSERT_TRUE(second->Pop(&b));
  EXPECT_STREQ(message_get_text(a), "Bowed Cello");
  EXPECT_STREQ(message_get_text(b), "Bowed Cello");
  EXPECT_NE(a.value, b.value);
  message_free_text(&a);
  message_free_text(&b);
  delete first;  // frees its pending text
  delete second;
  writer.PostString(&module, 3, "nobody listens");  // freed by the writer
}

// A string object that passes to the receiver (owns flag set) is copied for each reader too; one
// whose sender keeps it is handed on as it is.
TEST(KivSplitGuiQueue, OwnedStringObjectsAreCopiedForEachReader) {
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader first(&writer), second(&writer);
  std::string senders(40, 'k');
  writer.Post(t_message{message_string_object, 4, 600,
                        reinterpret_cast<intptr_t>(new std::string(40, 's')), 1});
  writer.Post(t_message{message_string_object, 5, 600, reinterpret_cast<intptr_t>(&senders), 0});
  for (KivSplitGuiQueueReader* reader : {&first, &second}) {
    t_message owned, kept;
    ASSERT_TRUE(reader->Pop(&owned));
    ASSERT_TRUE(reader->Pop(&kept));
    EXPECT_EQ(*reinterpret_cast<const std::string*>(owned.value), std::string(40, 's'));
    EXPECT_EQ(kept.value, reinterpret_cast<intptr_t>(&senders));
    message_free_text(&owned);
    message_free_text(&kept);  // the sender's: untouched
  }
  EXPECT_EQ(senders, std::string(40, 'k'));
}

TEST(KivSplitGuiQueue, ReaderAttachesWhenNothingIsPosted) {
  t_module module{600, 0};
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader reader(&writer);
  EXPECT_TRUE(writer.IsAttached(&reader));
  EXPECT_EQ(writer.GetAttachCount(), 0);
  EXPECT_EQ(writer.GetPostingCount(), 0);
  writer.PostInt(&module, 1, 5);
  t_message out;
  EXPECT_TRUE(reader.Pop(&out));
}

// Readers come and go while another thread posts: no post reaches a reader that is attaching
// or gone, and nothing crashes or leaks.
TEST(KivSplitGuiQueue, ReadersComeAndGoWhileTheAudioThreadPosts) {
  t_module module{600, 0};
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader steady(&writer);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    int n = 0;
    while (!stop.load()) {
      writer.PostInt(&module, 1, n++);
      if (n % 64 == 0) writer.PostString(&module, 2, "text");
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 20; ++i) {
    KivSplitGuiQueueReader transient(&writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    t_message out;
    while (transient.Pop(&out)) message_free_text(&out);
  }
  stop = true;
  audio.join();

  // The steady reader saw the integer posts in order (some may be dropped, never reordered).
  t_message out;
  intptr_t last = -1;
  bool in_order = true;
  while (steady.Pop(&out)) {
    if (out.kind == message_int) {
      in_order = in_order && out.value > last;
      last = out.value;
    }
    message_free_text(&out);
  }
  EXPECT_TRUE(in_order);
  EXPECT_GE(last, 0);
}

// The audio thread (MIDI-link reports) and the GUI thread (reports after state reads) post at
// once while editors open and close. Every reader gets each thread's posts in order and at most
// once; nothing races, crashes or leaks.
TEST(KivSplitGuiQueue, TwoThreadsPostWhileReadersComeAndGo) {
  t_module audio_module{600, 0}, gui_module{601, 0};
  KivSplitGuiQueueWriter writer;
  KivSplitGuiQueueReader steady(&writer);
  std::atomic<bool> stop{false};
  auto poster = [&](t_module* module) {
    return std::thread([&stop, &writer, module] {
      // Bursts of reports, one per audio block, then a pause until the next block.
      for (int n = 0; !stop.load(); ++n) {
        writer.PostInt(module, 1, n);
        if (n % 128 == 0) writer.PostString(module, 2, "text");
        if (n % 32 == 31) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  };
  std::thread audio = poster(&audio_module);
  std::thread gui = poster(&gui_module);

  // Drains the steady reader as the GUI timer would, checking each module's order.
  intptr_t last[2] = {-1, -1};
  int received[2] = {0, 0};
  bool in_order = true;
  auto drain = [&] {
    t_message out;
    while (steady.Pop(&out)) {
      if (out.kind == message_int) {
        const int from = out.module_id - 600;
        in_order = in_order && out.value > last[from];
        last[from] = out.value;
        ++received[from];
      }
      message_free_text(&out);
    }
  };
  for (int i = 0; i < 20; ++i) {
    auto* transient = new KivSplitGuiQueueReader(&writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    drain();
    delete transient;  // frees whatever it did not pop
  }
  // On a busy machine a poster may start late: each is heard before they stop.
  for (int wait = 0; wait < 10000 && (received[0] == 0 || received[1] == 0); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    drain();
  }
  stop = true;
  audio.join();
  gui.join();
  drain();
  EXPECT_TRUE(in_order);
  EXPECT_GT(received[0], 0);
  EXPECT_GT(received[1], 0);
}

TEST(KivQueueSink, DeferredCallRunsWithExtraAndContext) {
  static intptr_t seen_module;
  static void* seen_context;
  t_message message = message_make(message_deferred_call, 0, 605, 0);
  message.value = reinterpret_cast<intptr_t>(+[](intptr_t module, void* context) {
    seen_module = module;
    seen_context = context;
  });
  message.extra = 1234;
  int window = 0;
  message_run_deferred_call(message, &window);
  EXPECT_EQ(seen_module, 1234);
  EXPECT_EQ(seen_context, &window);

  message.value = 0;  // a null function is ignored
  message_run_deferred_call(message, &window);
}

}  // namespace
