#pragma once
// What the soft synth offers the filter and its instrument side: the filter's output pins
// (operations 0-5, which the filter implements) and the conversions between the host's ticks
// and the synth's samples (6 and 7).

#include <windows.h>
#include <strmif.h>

#include "hosts/dxi/events/dxi_synth_time.h"

class CDXiSynthContext : public DxiSynthTime {
 public:
  // A new output pin named name (or "Output %d" without one); its id through id when given.
  virtual HRESULT AddOutputPin(const wchar_t* name, LONG* id) = 0;
  virtual HRESULT RemoveOutputPin(LONG id) = 0;
  virtual HRESULT RemoveAllOutputPins() = 0;
  // The output pin of an id, without a reference; null when there is none.
  virtual IPin* FindOutputPin(LONG id) = 0;
  virtual int GetOutputPinCount() = 0;
  // The id of the output pin at an index; -1 when there is none.
  virtual LONG GetOutputPinId(int index) = 0;
  // 6 and 7 are DxiSynthTime's TicksToSamples and SamplesToTicks.
  virtual ~CDXiSynthContext() = default;
};
