#pragma once
// The fixed-size record that carries parameter changes between the GUI and the synth, and
// deferred calls from modules to the GUI side. Copied by value through the queues.

#include <cstdint>
#include <cstring>

enum t_message_kind {
  message_empty = 0,          // ignored by the synth
  message_int = 1,            // value: integer control position
  message_float = 2,          // value: float control position (its bits)
  message_heap_text = 3,      // value: a heap C string (or null) that passes to the receiver
  message_string_object = 4,  // value: a std::string*; extra: owns-text flag in its low byte
  message_deferred_call = 6,  // value: a t_deferred_call run on the GUI side; extra: its argument
};

// Value and extra are pointer-sized: they carry texts, objects and functions.
struct t_message {
  int kind;
  int parameter_id;
  int module_id;
  intptr_t value;
  intptr_t extra;
};

// The function of a deferred call: the GUI side runs it with the message's extra word (the
// posting module) and its own context (the instrument window).
using t_deferred_call = void (*)(intptr_t posting_module, void* context);

inline t_message message_make(int kind, int parameter_id, int module_id, intptr_t value) {
  return t_message{kind, parameter_id, module_id, value, 0};
}

inline void message_set_float(t_message* message, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  message->value = static_cast<intptr_t>(bits);
}

inline float message_get_float(const t_message& message) {
  const uint32_t bits = static_cast<uint32_t>(message.value);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

inline const char* message_get_text(const t_message& message) {
  return reinterpret_cast<const char*>(message.value);
}

// True when the message's text passes to its receiver: a kind-3 heap text, or a kind-4 string
// object whose owns-text flag is set (otherwise the sender keeps its object).
inline bool message_passes_text(const t_message& message) {
  return message.kind == message_heap_text ||
         (message.kind == message_string_object && (message.extra & 0xFF) != 0);
}

// The message with its own copy of a text that passes to the receiver (value null when the copy
// cannot be made); other messages as they are.
t_message message_copy_text(const t_message& message);

// Frees the text that passes to the receiver (the receiver's duty; see message_passes_text) and
// clears the value. A receiver that keeps the text clears the value itself.
void message_free_text(t_message* message);
