#pragma once
// Where the GUI side hands the messages it pops from the synth's notifier: the instrument's
// control panel implements it. Kinds 1, 3 and 4 update the panel; kind 6 runs a deferred call.

#include "kiv/core/kiv_message.h"

class KivQueueMessageSink {
 public:
  virtual ~KivQueueMessageSink() = default;
  virtual void OnQueueMessage(const t_message& message) = 0;
};

// Runs the function of a kind-6 message with its extra word and the context; a null function,
// or a message of another kind, does nothing.
inline void message_run_deferred_call(const t_message& message, void* context) {
  if (message.kind != message_deferred_call || message.value == 0) return;
  reinterpret_cast<t_deferred_call>(message.value)(message.extra, context);
}
