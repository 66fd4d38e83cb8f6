#pragma once
// The block's active events as MIDI messages with sample offsets, for the engine's MIDI input.

#include <cstdint>
#include <vector>

#include "hosts/dxi/events/dxi_host_event.h"
#include "hosts/dxi/events/dxi_result.h"
#include "modular/midi_context.h"

// Where the messages go (the application's first MIDI input port).
class DxiMidiSink {
 public:
  virtual void PostEvent(const t_midi_event& event) = 0;

 protected:
  ~DxiMidiSink() = default;
};

// Converts the active events, in order, for the block of frames samples that starts at
// block_start on the synth's time line:
// - a note sends its note-on at its offset in the block when it starts, and its note-off (a
//   note-on of velocity 0) on its last sample: after length samples, or on the block's last
//   sample once a held note is released. A note of no length ends on the sample it starts on;
// - controllers, programs and pitch wheel are sent at the start of the block.
// A note that was never started ends the conversion with kDxiUnexpected.
DxiResult dxi_convert_events(std::vector<DxiQueuedEvent>& active, int64_t block_start,
                             int32_t frames, DxiMidiSink& sink);
