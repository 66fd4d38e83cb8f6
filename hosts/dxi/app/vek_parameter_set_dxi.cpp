#include "hosts/dxi/app/vek_parameter_set_dxi.h"

namespace {

constexpr int kWindowTimerMilliseconds = 50;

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
  SendEdit(vek_, key, position);
}

void VekParameterSetUIDXi::OnTimer() { DrainFrom(reader_); }
