#pragma once
// The host's musical clock as the soft synth reads it: the time converter and the tempo map the
// host hands over when it connects. Either may be missing. On Windows they are the host's COM
// objects; tests script them.

#include <cstdint>

// Time formats of the converter.
enum DxiTimeFormat : int32_t {
  kDxiTimeSamples = 2,
  kDxiTimeTicks = 3,
};

class DxiHostClock {
 public:
  virtual ~DxiHostClock() = default;

  virtual bool HasTimeConverter() const = 0;
  // Converts value from one format to the other; false when the converter refuses.
  virtual bool ConvertTime(int32_t from_format, int64_t value, int32_t to_format,
                           int64_t* converted) = 0;

  virtual bool HasTempoMap() const = 0;
  virtual int32_t TicksToMilliseconds(int32_t ticks) = 0;
  virtual int32_t MillisecondsToTicks(int32_t milliseconds) = 0;
  // The index of the tempo change in force at a time, the number of changes, and one change:
  // its time and its tempo in hundredths of beats per minute (false when there is none).
  virtual int32_t TempoIndexAt(int32_t ticks) = 0;
  virtual int32_t TempoCount() = 0;
  virtual bool TempoAt(int32_t index, int32_t* ticks, int32_t* tempo) = 0;
};
