#include "hosts/dxi/events/dxi_instrument_events.h"

#include <algorithm>
#include <limits>

DxiResult DxiInstrumentEvents::IsSupportedEvent(const DxiHostEvent& event) {
  switch (event.type) {
    case kDxiEventNote:
    case kDxiEventController:
    case kDxiEventProgram:
    case kDxiEventPitchWheel:
      return kDxiOk;
    default:
      return kDxiFalse;
  }
}

DxiResult DxiInstrumentEvents::BeginNote(DxiQueuedEvent& queued, DxiSynthTime& time) {
  const uint32_t duration = dxi_event_duration(queued.event);
  int32_t length = kDxiHeldLength;
  if (duration != kDxiHeldNote) {
    // The end tick may lie beyond what a tick count holds; a host's tempo map may even run
    // backwards. A note lasts at least nothing and less than a held one.
    const int64_t end_tick = std::min<int64_t>(static_cast<int64_t>(queued.event.time) + duration,
                                               std::numeric_limits<int32_t>::max());
    const int64_t samples =
        dxi_sample_difference(time.TicksToSamples(static_cast<int32_t>(end_tick)),
                              time.TicksToSamples(queued.event.time));
    length = static_cast<int32_t>(std::clamp<int64_t>(samples, 0, kDxiHeldLength - 1));
  }
  queued.progress = DxiNoteProgress{length, 0};
  queued.started = true;
  return kDxiOk;
}

DxiResult DxiInstrumentEvents::EndNote(DxiQueuedEvent& queued, bool forced) {
  if (!queued.started) return kDxiOk;
  if (!forced && queued.progress.played < queued.progress.length) return kDxiFalse;
  queued.progress = DxiNoteProgress{0, 0};
  queued.started = false;
  return kDxiOk;
}
