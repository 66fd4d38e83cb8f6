#include "hosts/standalone/vek_parameter_set_standalone.h"

#include <cstdint>

#include "kiv/services/kiv_queue_sink.h"
#include "vek/vek_processing_guard.h"

namespace {

bool IsMarked(const VekParameterKey& key) {
  return (static_cast<uint32_t>(key.module_id) & 0x80000000u) != 0;
}

}  // namespace

VekParameterSetUIStandalone::VekParameterSetUIStandalone(VekParameterSetStandalone* parameter_set)
    : VekParameterSetUI(parameter_set),
      set_(parameter_set),
      reader_(parameter_set ? parameter_set->GetGuiQueueWriter() : nullptr) {}

VekParameterSetUIStandalone::~VekParameterSetUIStandalone() { AttachTimer(nullptr); }

void VekParameterSetUIStandalone::PerformEdit(const VekParameterKey& key, int position) {
  if (!set_) return;
  if (IsMarked(key)) {
    VekProcessingGuard guard(set_->GetApplication(), false);
    set_->SetValue(key, position);
    return;
  }
  PostToSynth(message_make(message_int, key.parameter_id, key.module_id, position));
}

void VekParameterSetUIStandalone::AttachTimer(KivTimerCallback* callback) {
  if (timer_) timer_->RemoveClient(this);
  timer_ = callback;
  if (timer_) timer_->AddClient(this);
}

void VekParameterSetUIStandalone::OnTimer() { DrainFrom(reader_); }
