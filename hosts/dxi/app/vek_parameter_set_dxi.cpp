#include "hosts/dxi/app/vek_parameter_set_dxi.h"

namespace {

constexpr int kWindowTimerMilliseconds = 50;

}  // namespace

void VekParameterSetDXi::PostControllerChange(t_module* source, int parameter_id, int value) {
  changes_.Note(VekParameterKey{kiv_module_id(source), parameter_id}, value);
  controller_moved_.store(true);
  KivSimpleGuiQueueWriter::PostControllerChange(source, parameter_id, value);
}

VekParameterSetUIDXi::VekParameterSetUIDXi(VekParameterSet* parameter_set, Vek* vek)
    : VekParameterSetUI(parameter_set),
      set_(dynamic_cast<VekParameterSetDXi*>(parameter_set)),
      vek_(vek),
      reader_(parameter_set->GetGuiQueueWriter()) {}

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
  // Counted once queued: a suspension that takes the queue before the count has the edit. A
  // marked edit is in the synth before the next suspension ends, when the state reads it.
  if (SendEdit(vek_, key, position) && set_) set_->NoteEdit(key, position);
}

void VekParameterSetUIDXi::OnTimer() { DrainFrom(reader_); }
