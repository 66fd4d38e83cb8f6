#pragma once
// The VST build's stand-in in the RTAS tests: a small effect on the bare binary interface, built
// as plug-in files that the RTAS plug-in loads in place of the VST build. It writes down every
// request it gets, in order, for the test to read through the file's export
// "recording_effect_log" while the file is loaded.
//
// Two inputs, two outputs. Output 0 is the sum of the inputs plus, from a note-on's frame to its
// note-off's frame, velocity / 127; output 1 counts the frames it rendered since it was made (0,
// 1, 2, ...), so a test sees every frame rendered once and in order.
//
// Variants (compile definitions): the entry point is exported as "Main" (the default), "main"
// (RECORDING_ENTRY_MAIN) or only as "VSTPluginMain" (RECORDING_ENTRY_VST); RECORDING_WRONG_MAGIC
// makes a record without the effect magic.

#include <atomic>
#include <cstdint>

// The opcodes written for a processing call (its value is the frame count) and for a call of
// the entry point; the interface's own opcodes are not negative.
constexpr int32_t kRecordedProcess = -1;
constexpr int32_t kRecordedEntry = -2;

struct RecordedCall {
  int32_t opcode;
  int32_t index;
  int64_t value;
  float opt;
  int32_t events;       // effProcessEvents: how many
  int32_t first_delta;  // and the first one's frame
};

struct RecordingLog {
  static constexpr int kCapacity = 1 << 16;
  std::atomic<int32_t> count;
  // Processing calls made while the effect was switched off or longer than its block size.
  std::atomic<int32_t> faults;
  RecordedCall calls[kCapacity];
};

using RecordingLogProc = RecordingLog* (*)();
