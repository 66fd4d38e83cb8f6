/*
 * Carries panel edits to the synth through the application, and brings the synth's reports back by
 * draining the GUI queue on a timer. Without a parameter set the reader gets no writer and edits
 * are dropped.
 */
#include "hosts/standalone/vek_parameter_set_standalone.h"

#include "kiv/services/kiv_queue_sink.h"

VekParameterSetUIStandalone::VekParameterSetUIStandalone(VekParameterSetStandalone* parameter_set)
    : VekParameterSetUI(parameter_set),
      set_(parameter_set),
      reader_(parameter_set ? parameter_set->GetGuiQueueWriter() : nullptr) {}

VekParameterSetUIStandalone::~VekParameterSetUIStandalone() { AttachTimer(nullptr); }

void VekParameterSetUIStandalone::PerformEdit(const VekParameterKey& key, int position) {
  if (set_) SendEdit(set_->GetApplication(), key, position);
}

void VekParameterSetUIStandalone::AttachTimer(KivTimerCallback* callback) {
  // Leaving the old timer first prevents a double registration; the destructor passes null so that
  // no timer keeps a dead client.
  if (timer_) timer_->RemoveClient(this);
  timer_ = callback;
  if (timer_) timer_->AddClient(this);
}

void VekParameterSetUIStandalone::OnTimer() { DrainFrom(reader_); }
