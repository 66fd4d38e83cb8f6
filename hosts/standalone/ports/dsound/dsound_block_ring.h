#pragma once
// The arithmetic of the DirectSound output's looping buffer: a ring of equal blocks, sized so
// that the device's write cursor, which runs ahead of its play cursor, never catches the block
// being rendered; the latency that gives; the buffer sizes the latency dialog offers; the
// conversion of a rendered block into the device's format; and the schedule that says which
// block to fill at each timer tick.

#include <cstdint>

struct DSoundRing {
  int bytes_per_frame = 0;
  int block_bytes = 0;
  int block_count = 0;
  int total_bytes = 0;
  // How far ahead of the write cursor a block starts being rendered, at first and at most.
  int lead_bytes = 0;
  int max_lead_bytes = 0;
};

// The ring for a bit depth and a block of `frames`, on a device whose write cursor runs up to
// `write_distance` bytes ahead of its play cursor and moves by up to `write_advance` bytes at a
// time: enough whole blocks to cover both and two blocks more, plus the one being played.
// Rendering leads the write cursor by 0.85 block and by twice the cursor's largest step, so
// that a cursor that moves in steps (many devices move it 10 ms at a time) never lands beyond
// the block being rendered, even when a timer tick comes a step late. Such a device gets one block more, so that the lead can grow when the
// cursor later makes a larger step than it did while it was measured (a timer tick that came
// late on a busy machine).
DSoundRing dsound_ring(int bits, int frames, int write_distance, int write_advance = 0);

// Milliseconds from a rendered sample to the speaker: the write distance and the rendering's
// lead (in frames).
int dsound_latency(int write_distance, int write_advance, int bytes_per_frame, int frames,
                   int sample_rate);

// The latency dialog's buffer sizes: 221 steps of 2^(i/44 + 6) frames, 64 up to 2048.
constexpr int kDSoundBufferSizeSteps = 221;
int dsound_buffer_size_step(int position);
// The first step not below the size; the last step when none.
int dsound_buffer_size_position(int frames);

// One block of stereo frames into the device's interleaved samples of 16, 24 or 32 bits (left
// then right); false (nothing written) for another depth.
bool dsound_convert_block(int bits, const float* left, const float* right, int frames,
                          void* out);

// Which block the timer tick fills. The write cursor is followed as an unwrapped position, so
// that a tick that comes late is seen as late however far it is: the port counts an underrun
// and picks up at the next block still ahead of the cursor instead of waiting a ring's turn.
// The lead grows with the largest step the cursor makes, as far as the ring allows.
class DSoundFillSchedule {
 public:
  // A new run from the ring's start (the cursors are at 0).
  void Start(const DSoundRing& ring);
  // One tick with the device's write cursor: the ring index of the block to fill now, or -1.
  int Due(uint32_t write_cursor);
  // The due block was filled: the next one follows.
  void Filled() { ++next_; }

  // Blocks whose time had come before they were filled.
  long GetUnderrunCount() const { return underruns_; }
  // The largest step of the write cursor seen, and the lead it gave (bytes).
  long GetLargestStep() const { return static_cast<long>(largest_step_); }
  long GetLead() const { return static_cast<long>(lead_); }

 private:
  int64_t block_ = 1;
  int64_t lead_ = 0;
  int64_t largest_step_ = 0;
  int64_t max_lead_ = 0;
  int64_t count_ = 1;
  int64_t total_ = 1;
  int64_t position_ = 0;
  uint32_t last_cursor_ = 0;
  int64_t next_ = 0;
  long underruns_ = 0;
};
