#pragma once
// What the soft synth asks of its instrument side about events: the input connection's rate,
// which events it plays, and when a note starts and ends. The instrument side of the filter
// derives from this; tests play it with a rate of their choosing.

#include <cstdint>

#include "hosts/dxi/events/dxi_host_event.h"
#include "hosts/dxi/events/dxi_result.h"
#include "hosts/dxi/events/dxi_synth_time.h"

class DxiInstrumentEvents {
 public:
  virtual ~DxiInstrumentEvents() = default;

  // The sample rate of the input connection; 0 before it connects.
  virtual int32_t GetInputSampleRate() const = 0;

  // kDxiOk for notes, controllers, programs and pitch wheel; kDxiFalse for every other type.
  virtual DxiResult IsSupportedEvent(const DxiHostEvent& event);
  // Starts a note's progress at 0 of its length: a held note is as long as kDxiHeldLength,
  // any other lasts the samples between its start and its end tick.
  virtual DxiResult BeginNote(DxiQueuedEvent& event, DxiSynthTime& time);
  // kDxiFalse keeps a note that has not played out yet (unless forced); kDxiOk lets it go and
  // forgets its progress.
  virtual DxiResult EndNote(DxiQueuedEvent& event, bool forced);
};
