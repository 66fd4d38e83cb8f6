/*
 * Answers time questions from two host interfaces, either of which may be absent: without the
 * converter a conversion fails, without the tempo map the results are 0 or false. Hold brings the
 * references in and Release gives them back.
 */
#include "hosts/dxi/synth/mfx_host_clock.h"

void MfxHostClock::Hold(IMfxTempoMap* tempo_map, IMfxTimeConverter* converter) {
  // Gives back the previous pair first, or replacing it would leak those references.
  Release();
  tempo_map_ = tempo_map;
  converter_ = converter;
}

void MfxHostClock::Release() {
  if (tempo_map_) tempo_map_->Release();
  if (converter_) converter_->Release();
  tempo_map_ = nullptr;
  converter_ = nullptr;
}

bool MfxHostClock::ConvertTime(int32_t from_format, int64_t value, int32_t to_format,
                               int64_t* converted) {
  if (!converter_) return false;
  // The converter overwrites this record in place, so a failed call leaves *converted untouched.
  MFX_TIME time{from_format, value};
  if (FAILED(converter_->ConvertMfxTime(&time, to_format))) return false;
  *converted = time.value;
  return true;
}

int32_t MfxHostClock::TicksToMilliseconds(int32_t ticks) {
  return tempo_map_ ? tempo_map_->TicksToMsecs(ticks) : 0;
}

int32_t MfxHostClock::MillisecondsToTicks(int32_t milliseconds) {
  return tempo_map_ ? tempo_map_->MsecsToTicks(milliseconds) : 0;
}

int32_t MfxHostClock::TempoIndexAt(int32_t ticks) {
  return tempo_map_ ? tempo_map_->GetTempoIndexForTime(ticks) : 0;
}

int32_t MfxHostClock::TempoCount() { return tempo_map_ ? tempo_map_->GetTempoCount() : 0; }

bool MfxHostClock::TempoAt(int32_t index, int32_t* ticks, int32_t* tempo) {
  if (!tempo_map_) return false;
  // Locals take the answer, so the caller's values change only on success; 120 BPM arrives as
  // 12000.
  LONG change = 0;
  int hundredths = 0;
  if (FAILED(tempo_map_->GetTempoAt(index, &change, &hundredths))) return false;
  *ticks = change;
  *tempo = hundredths;
  return true;
}
