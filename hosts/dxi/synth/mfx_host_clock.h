#pragma once
// The host's tempo map and time converter (taken when the host connects) as the event road's
// clock. It keeps one reference on each while it holds them.

#include "hosts/dxi/events/dxi_host_clock.h"
#include "hosts/dxi/synth/mfx_interfaces.h"

class MfxHostClock : public DxiHostClock {
 public:
  MfxHostClock() = default;
  ~MfxHostClock() override { Release(); }
  MfxHostClock(const MfxHostClock&) = delete;
  MfxHostClock& operator=(const MfxHostClock&) = delete;

  // Takes over the references the caller holds (either may be null).
  void Hold(IMfxTempoMap* tempo_map, IMfxTimeConverter* converter);
  void Release();

  bool HasTimeConverter() const override { return converter_ != nullptr; }
  bool ConvertTime(int32_t from_format, int64_t value, int32_t to_format,
                   int64_t* converted) override;
  bool HasTempoMap() const override { return tempo_map_ != nullptr; }
  int32_t TicksToMilliseconds(int32_t ticks) override;
  int32_t MillisecondsToTicks(int32_t milliseconds) override;
  int32_t TempoIndexAt(int32_t ticks) override;
  int32_t TempoCount() override;
  bool TempoAt(int32_t index, int32_t* ticks, int32_t* tempo) override;

 private:
  IMfxTempoMap* tempo_map_ = nullptr;
  IMfxTimeConverter* converter_ = nullptr;
};
