/*
 * Renders a MIDI file through an effect in blocks of a fixed size, the last one cut to the frames
 * that remain. Each pass queues the messages due before the block's end, renders, pumps window
 * messages, adds the block to the summary and hands it to the sink. The summary accumulates, so a
 * new render needs a new one.
 */
#include "tools/vst_host/vst_midi_render.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kFnvPrime = 1099511628211ull;

void HashSamples(const float* samples, int count, uint64_t* hash) {
  for (int i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &samples[i], sizeof bits);
    // The low byte goes first by shifting, so the checksum does not depend on the machine's byte
    // order.
    for (int byte = 0; byte < 4; ++byte) {
      *hash = (*hash ^ ((bits >> (8 * byte)) & 0xFF)) * kFnvPrime;
    }
  }
}

void Measure(const float* samples, int count, VstRenderSummary* summary) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(samples[i])) {
      ++summary->non_finite;
    } else if (std::fabs(samples[i]) > summary->peak) {
      summary->peak = std::fabs(samples[i]);
    }
  }
}

// Rounds to the nearest frame: 0.001 s at 44100 is 44.1, which gives frame 44.
int64_t FrameOf(double seconds, double sample_rate) {
  return static_cast<int64_t>(std::floor(seconds * sample_rate + 0.5));
}

}  // namespace

void vst_summarize_block(const float* left, const float* right, int frame_count,
                         VstRenderSummary* summary) {
  HashSamples(left, frame_count, &summary->checksum);
  HashSamples(right, frame_count, &summary->checksum);
  Measure(left, frame_count, summary);
  Measure(right, frame_count, summary);
  summary->frames += frame_count;
}

bool vst_render_midi(VstHostedEffect& effect, const MidiFile& midi,
                     const VstMidiRenderSettings& settings, const VstBlockSink& sink,
                     VstRenderSummary* summary) {
  const int block = settings.block_size;
  const int64_t total =
      FrameOf(midi.duration_seconds + settings.tail_seconds, settings.sample_rate);
  std::vector<float> left(block), right(block);
  size_t next_event = 0;
  for (int64_t start = 0; start < total; start += block) {
    const int frames = static_cast<int>(std::min<int64_t>(block, total - start));
    for (; next_event < midi.events.size(); ++next_event) {
      const MidiFileEvent& event = midi.events[next_event];
      const int64_t frame = FrameOf(event.seconds, settings.sample_rate);
      // The event waits for a later block: with blocks of 256, frame 256 ends the first block's
      // loop and gets offset 0 in the second.
      if (frame >= start + frames) break;
      const int offset = static_cast<int>(std::max<int64_t>(0, frame - start));
      effect.AddMidiEvent(offset, event.bytes[0], event.bytes[1],
                          event.size > 2 ? event.bytes[2] : 0);
    }
    effect.RenderBlock(frames, left.data(), right.data());
    VstHostedEffect::PumpMessages();
    vst_summarize_block(left.data(), right.data(), frames, summary);
    if (!sink(left.data(), right.data(), frames)) return false;
  }
  return true;
}
