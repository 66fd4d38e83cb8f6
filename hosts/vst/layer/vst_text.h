#pragma once
// Text across the binary interface. Hosts hand buffers whose size the interface fixes per
// request and texts whose ends we cannot see; both are handled here, once.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies at most max_chars characters of text into the buffer and terminates it, so the buffer
// must hold max_chars + 1 bytes. A null text writes an empty one.
inline void vst_copy_text(char* buffer, const char* text, size_t max_chars) {
  size_t length = 0;
  if (text) {
    while (length < max_chars && text[length] != '\0') ++length;
    std::memcpy(buffer, text, length);
  }
  buffer[length] = '\0';
}

// Copies a host's text of unknown extent into a buffer of `size` bytes, reading no more than
// size - 1 characters, and terminates it.
inline void vst_read_host_text(char* buffer, size_t size, const char* text) {
  vst_copy_text(buffer, text, size - 1);
}

// Room for whatever an effect writes into a text request.
constexpr size_t kVstScratchTextSize = 256;

// Answers a text request: fill writes into a zeroed scratch buffer of kVstScratchTextSize bytes
// and tells whether it answered; the host's buffer then receives at most max_chars of it.
// Answers 1, or 0 (the host's buffer untouched) without a buffer or an answer.
template <class Fill>
intptr_t vst_answer_text(void* host_buffer, size_t max_chars, Fill fill) {
  if (!host_buffer) return 0;
  char scratch[kVstScratchTextSize] = {};
  const bool answered = fill(scratch);
  scratch[kVstScratchTextSize - 1] = '\0';
  if (!answered) return 0;
  vst_copy_text(static_cast<char*>(host_buffer), scratch, max_chars);
  return 1;
}
