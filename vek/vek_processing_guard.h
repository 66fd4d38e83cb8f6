#pragma once
// Holds the audio callback off for a scope: the callback renders silence meanwhile, and on
// leaving the output can fade back in. Without an application (a document made alone, in tests)
// there is no callback to hold off and the guard does nothing.

#include "vek/vek.h"

class VekProcessingGuard {
 public:
  VekProcessingGuard(Vek* vek, bool ramp) : vek_(vek), ramp_(ramp) {
    if (vek_) vek_->SuspendProcessing();
  }
  ~VekProcessingGuard() {
    if (vek_) vek_->ResumeProcessing(ramp_);
  }
  VekProcessingGuard(const VekProcessingGuard&) = delete;
  VekProcessingGuard& operator=(const VekProcessingGuard&) = delete;

 private:
  Vek* vek_;
  bool ramp_;
};
