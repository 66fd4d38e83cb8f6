#include "hosts/rtas/kit/c_effect_process.h"

CEffectProcess::CEffectProcess(const RtasEffectType& type, double host_sample_rate)
    : type_(type), host_sample_rate_(host_sample_rate), events_(kMaxMidiEvents) {}

CEffectProcess::~CEffectProcess() = default;

uint32_t CEffectProcess::GetTypeID() const { return type_.type_id; }

int32_t CEffectProcess::GetInputCount() const { return type_.inputs; }

int32_t CEffectProcess::GetOutputCount() const { return type_.outputs; }

bool CEffectProcess::IsInitialized() const { return initialized_; }

bool CEffectProcess::AddMidiEvent(int32_t offset, uint8_t status, uint8_t data1, uint8_t data2) {
  if (event_count_ >= kMaxMidiEvents) return false;
  // Kept in order as they come (the room is there already): the render call hands them on in
  // slices of frames.
  int at = event_count_;
  while (at > 0 && events_[at - 1].offset > offset) {
    events_[at] = events_[at - 1];
    --at;
  }
  events_[at] = KitMidiEvent{offset, status, data1, data2};
  ++event_count_;
  return true;
}
