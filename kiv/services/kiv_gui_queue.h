#pragma once
// The synth-to-GUI channel. Every module record points to a writer (its notifier) and posts its
// parameter reports there, on the audio thread or, after state reads, on the GUI thread; the GUI
// side pops through a reader on a timer.
//
// A kind-3 text posted to a writer passes to the writer: a split writer hands each of its readers
// a copy and frees the original, so every reader owns (and frees) exactly the text it pops.

#include <atomic>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/core/kiv_message.h"
#include "kiv/core/kiv_msg.h"

// The engine's module record. The toolkit reads it only through the two functions below, which
// the engine defines.
struct t_module;
int kiv_module_id(const t_module* module);
// Lets the module fill a message with a parameter's value; 0 when it has that parameter.
int kiv_module_get_parameter(t_module* module, int parameter_id, t_message* message);

class KivGuiQueueWriter {
 public:
  virtual ~KivGuiQueueWriter() = default;

  virtual void Post(const t_message& message) = 0;

  // Posts the module's report of a parameter; nothing when the module has no such parameter.
  void PostFromSource(t_module* source, int parameter_id);
  void PostInt(t_module* source, int parameter_id, int value);
  void PostFloat(t_module* source, int parameter_id, float value);
  // Posts a heap copy of the text (null when the text is null or cannot be copied).
  void PostString(t_module* source, int parameter_id, const char* text);
  // A change a MIDI controller made through a link: the player's own change, which a host
  // records as automation. Every other report echoes what was loaded, set or computed. By
  // default it travels as they do.
  virtual void PostControllerChange(t_module* source, int parameter_id, int value) {
    PostInt(source, parameter_id, value);
  }
};

class KivGuiQueueReader {
 public:
  explicit KivGuiQueueReader(KivGuiQueueWriter* writer) : writer_(writer) {}
  virtual ~KivGuiQueueReader() = default;
  KivGuiQueueReader(const KivGuiQueueReader&) = delete;
  KivGuiQueueReader& operator=(const KivGuiQueueReader&) = delete;

  virtual bool Pop(t_message* message) = 0;
  KivGuiQueueWriter* GetWriter() const { return writer_; }

 private:
  KivGuiQueueWriter* writer_;
};

// A writer that copies every message into the queue of each attached reader (one per open editor
// and one for host automation). The audio thread and the GUI thread post at once, without locks,
// waits or allocation (a kind-3 text apart); readers attach and detach on the GUI thread
// meanwhile: a reader announces itself in the attach counter and waits for posts in progress to
// finish; a post announces itself in the posting counter and is dropped while a reader attaches
// or detaches. Only readers attach to the writer: any other observer would change the list
// without the handshake.
class KivSplitGuiQueueWriter : public KivGuiQueueWriter, public KivSubject {
 public:
  // Carries the message for its delivery only: readers are never homed on another thread.
  class GuiMsg : public KivMsgOf<GuiMsg> {
   public:
    explicit GuiMsg(const t_message* message) : message_(message) {}
    const t_message* GetMessage() const { return message_; }

   private:
    const t_message* message_;
  };

  void Post(const t_message& message) override;

  int GetPostingCount() const { return posting_count_.load(); }
  int GetAttachCount() const { return attach_count_.load(); }

 private:
  friend class KivSplitGuiQueueReader;
  // Both threads read and write both counters; they must stay sequentially consistent.
  std::atomic<int> posting_count_{0};
  std::atomic<int> attach_count_{0};
};

class KivSplitGuiQueueReader : public KivGuiQueueReader, public KivObserver {
 public:
  static constexpr int kCapacity = 10000;

  explicit KivSplitGuiQueueReader(KivSplitGuiQueueWriter* writer);
  ~KivSplitGuiQueueReader() override;

  bool Pop(t_message* message) override;
  void OnMessage(const KivMsg& message) override;

 private:
  KivSplitGuiQueueWriter* split_writer_;
  KivInterruptSafeQueue<t_message> queue_;
};
