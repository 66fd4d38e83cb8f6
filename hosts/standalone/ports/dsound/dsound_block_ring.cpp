#include "hosts/standalone/ports/dsound/dsound_block_ring.h"

#include <algorithm>
#include <cmath>

#include "hosts/standalone/ports/sample_scale.h"

namespace {

// Rendering leads the write cursor by this share of a block.
constexpr double kLeadShare = 0.85;
// And by this many of the cursor's largest measured steps: the half second of measuring sees a
// step, not every late timer tick of a busy machine, and one late tick costs another step.
constexpr int kStepMargin = 2;

int FramesOf(int bytes, int bytes_per_frame) {
  return bytes_per_frame > 0 ? std::max(bytes, 0) / bytes_per_frame : 0;
}

}  // namespace

DSoundRing dsound_ring(int bits, int frames, int write_distance, int write_advance) {
  DSoundRing ring;
  ring.bytes_per_frame = bits / 4;
  frames = std::max(frames, 1);
  ring.block_bytes = ring.bytes_per_frame * frames;
  const int ahead = FramesOf(write_distance, ring.bytes_per_frame) +
                    kStepMargin * FramesOf(write_advance, ring.bytes_per_frame);
  const int headroom = write_advance > 0 ? 1 : 0;
  ring.block_count = std::max(2, 1 + headroom + (ahead + 2 * frames) / frames);
  ring.total_bytes = ring.block_bytes * ring.block_count;
  ring.lead_bytes = static_cast<int>(ring.block_bytes * kLeadShare) +
                    kStepMargin * FramesOf(write_advance, ring.bytes_per_frame) *
                        ring.bytes_per_frame;
  // The block being rendered ends before the bytes committed ahead of the play cursor.
  ring.max_lead_bytes =
      std::max(ring.lead_bytes, ring.total_bytes - ring.block_bytes -
                                    FramesOf(write_distance, ring.bytes_per_frame) *
                                        ring.bytes_per_frame);
  return ring;
}

int dsound_latency(int write_distance, int write_advance, int bytes_per_frame, int frames,
                   int sample_rate) {
  if (bytes_per_frame <= 0 || sample_rate <= 0) return -1;
  const int lead = static_cast<int>(FramesOf(write_distance, bytes_per_frame) +
                                    kStepMargin * FramesOf(write_advance, bytes_per_frame) +
                                    frames * kLeadShare);
  return static_cast<int>(static_cast<int64_t>(lead) * 1000 / sample_rate);
}

int dsound_buffer_size_step(int position) {
  position = std::clamp(position, 0, kDSoundBufferSizeSteps - 1);
  return static_cast<int>(std::pow(2.0, position / 44.0 + 6.0));
}

int dsound_buffer_size_position(int frames) {
  for (int position = 0; position < kDSoundBufferSizeSteps; ++position) {
    if (dsound_buffer_size_step(position) >= frames) return position;
  }
  return kDSoundBufferSizeSteps - 1;
}

bool dsound_convert_block(int bits, const float* left, const float* right, int frames,
                          void* out) {
  auto* bytes = static_cast<uint8_t*>(out);
  const float* channels[2] = {left, right};
  switch (bits) {
    case 16:
      for (int i = 0; i < frames; ++i) {
        for (const float* channel : channels) {
          pack_le16(bytes, scale_sample(channel[i], 32768.0, INT16_MIN, INT16_MAX));
          bytes += 2;
        }
      }
      return true;
    case 24:
      for (int i = 0; i < frames; ++i) {
        for (const float* channel : channels) {
          pack_le24(bytes, scale_sample(channel[i], 8388608.0, -8388608, 8388607));
          bytes += 3;
        }
      }
      return true;
    case 32:
      for (int i = 0; i < frames; ++i) {
        for (const float* channel : channels) {
          pack_le32(bytes, scale_sample(channel[i], 2147483648.0, INT32_MIN, INT32_MAX));
          bytes += 4;
        }
      }
      return true;
    default:
      return false;
  }
}

void DSoundFillSchedule::Start(const DSoundRing& ring) {
  block_ = std::max(ring.block_bytes, 1);
  lead_ = ring.lead_bytes;
  largest_step_ =
      (ring.lead_bytes - static_cast<int64_t>(ring.block_bytes * kLeadShare)) / kStepMargin;
  max_lead_ = ring.max_lead_bytes;
  count_ = std::max(ring.block_count, 1);
  total_ = block_ * count_;
  position_ = -1;
  last_cursor_ = 0;
  next_ = 0;
  underruns_ = 0;
}

int DSoundFillSchedule::Due(uint32_t write_cursor) {
  const int64_t cursor = static_cast<int64_t>(write_cursor) % total_;
  if (position_ < 0) {
    // The first tick: the cursor already ran ahead of the silence the ring starts with; the
    // first block to fill is the first one not yet reached.
    position_ = cursor;
    next_ = (cursor + block_ - 1) / block_;
  } else {
    const int64_t step = (cursor - last_cursor_ + total_) % total_;
    position_ += step;
    if (step > largest_step_) {
      largest_step_ = step;
      lead_ = std::min(max_lead_, static_cast<int64_t>(block_ * kLeadShare) + kStepMargin * step);
    }
  }
  last_cursor_ = static_cast<uint32_t>(cursor);
  if (position_ > next_ * block_) {
    // The device passed the start of the block before it was filled.
    ++underruns_;
    if (position_ >= (next_ + 1) * block_) next_ = position_ / block_ + 1;
  }
  if (next_ * block_ - position_ > lead_) return -1;
  return static_cast<int>(next_ % count_);
}
