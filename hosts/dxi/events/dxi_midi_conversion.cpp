/*
 * Turns the events active in a block into short MIDI messages and posts them to the sink in list
 * order. Notes carry state from block to block: their progress record, started beforehand, counts
 * the samples sounded so far and decides when the note-on and the closing message go out.
 * Controllers, programs and pitch wheel keep no such record and go out again on each call, so the
 * caller must drop them between blocks.
 */
#include "hosts/dxi/events/dxi_midi_conversion.h"

#include <algorithm>

#include "hosts/dxi/events/dxi_synth_time.h"

namespace {

uint8_t data_byte(int value) { return static_cast<uint8_t>(value & 0x7F); }

t_midi_event message(int32_t offset, int status, const DxiQueuedEvent& queued, int data1,
                     int data2) {
  return t_midi_event{offset, static_cast<uint8_t>(status | (queued.event.channel & 0x0F)),
                      data_byte(data1), data_byte(data2)};
}

// One step of a note in this block.
DxiResult convert_note(DxiQueuedEvent& queued, int64_t block_start, int32_t frames,
                       DxiMidiSink& sink) {
  if (!queued.started) return kDxiUnexpected;
  DxiNoteProgress& progress = queued.progress;
  // A note that starts late for its block starts at the block's first sample; a continuing
  // one is already under way there.
  const int64_t from = dxi_sample_difference(
      dxi_sample_difference(queued.sample_time, progress.played), block_start);
  const int32_t offset = static_cast<int32_t>(std::clamp<int64_t>(from, 0, frames - 1));
  // A note of length 300 at sample 100 with blocks of 256: the first block gives offset 100 and
  // len 156, the next offset 0 and len 144, so its note-off falls on offset 143.
  const int32_t len = std::max(0, std::min(progress.length - progress.played, frames - offset));
  const bool done =
      dxi_event_duration(queued.event) == 0 || progress.played + len >= progress.length;
  const int key = dxi_event_key(queued.event);
  if (progress.played == 0) {
    sink.PostEvent(message(offset, 0x90, queued, key, dxi_event_velocity(queued.event)));
  }
  if (done) {
    // Never before its note-on: a note of no length ends where it starts.
    sink.PostEvent(message(std::max(offset + len - 1, offset), 0x90, queued, key, 0));
    // With both counts at 0, played is no longer below length, which is what EndNote needs to let
    // the note go.
    progress = DxiNoteProgress{0, 0};
  } else {
    progress.played += len;
  }
  return kDxiOk;
}

}  // namespace

DxiResult dxi_convert_events(std::vector<DxiQueuedEvent>& active, int64_t block_start,
                             int32_t frames, DxiMidiSink& sink) {
  if (frames <= 0) return kDxiOk;
  for (DxiQueuedEvent& queued : active) {
    switch (queued.event.type) {
      case kDxiEventNote: {
        const DxiResult result = convert_note(queued, block_start, frames, sink);
        if (dxi_failed(result)) return result;
        break;
      }
      case kDxiEventController:
        sink.PostEvent(message(0, 0xB0, queued, dxi_event_controller(queued.event),
                               dxi_event_value(queued.event)));
        break;
      case kDxiEventProgram:
        sink.PostEvent(message(0, 0xC0, queued, dxi_event_program(queued.event), 0));
        break;
      case kDxiEventPitchWheel: {
        // The centre 0 becomes 8192, sent as data bytes 0 and 64: message keeps the low seven bits
        // of each argument.
        const int value = std::clamp<int>(dxi_event_pitch(queued.event), -8192, 8191) + 8192;
        sink.PostEvent(message(0, 0xE0, queued, value, value >> 7));
        break;
      }
      default:
        break;
    }
  }
  return kDxiOk;
}
