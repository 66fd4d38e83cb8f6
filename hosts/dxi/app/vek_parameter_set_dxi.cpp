#include "hosts/dxi/app/vek_parameter_set_dxi.h"

#include <cstdint>

#include "vek/vek_processing_guard.h"

namespace {

constexpr int kWindowTimerMilliseconds = 50;

// A module id with its top bit set marks an edit made with Ctrl held.
bool IsMarked(const VekParameterKey& key) {
  return (static_cast<uint32_t>(key.module_id) & 0x80000000u) != 0;
}

}  // namespace

VekParameterSetUIDXi::VekParameterSetUIDXi(VekParameterSet* parameter_set, Vek* vek)
    : VekParameterSetUI(parameter_set), vek_(vek), reader_(parameter_set->GetGuiQueueWriter()) {}

VekParameterSetUIDXi::~VekParameterSetUIDXi() {
  if (timer_) timer_->RemoveClient(this);
}

void VekParameterSetUIDXi::Attach(KivTimerCallback* timer) {
  if (!timer || timer_) return;
  timer_ = timer;
  if (timer->GetPeriod() == 0) timer->SetPeriod(kWindowTimerMilliseconds);
  timer->AddClient(this);
}

void VekParameterSetUIDXi::PerformEdit(const VekParameterKey& key, int position) {
  VekParameterSet* set = GetParameterSet();
  if (!IsMarked(key)) {
    set->GetSynthQueue().Push(message_make(message_int, key.parameter_id, key.module_id, position));
    return;
  }
  VekProcessingGuard guard(vek_, false);
  set->SetValue(key, position);
}

void VekParameterSetUIDXi::OnTimer() { DrainFrom(reader_); }
