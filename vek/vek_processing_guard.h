#pragma once
// Holds the audio callback off for a scope: the callback renders silence meanwhile, and on
// leaving the output can fade back in.

#include "vek/vek.h"

class VekProcessingGuard {
 public:
  VekProcessingGuard(Vek* vek, bool ramp) : vek_(vek), ramp_(ramp) { vek_->SuspendProcessing(); }
  ~VekProcessingGuard() { vek_->ResumeProcessing(ramp_); }
  VekProcessingGuard(const VekProcessingGuard&) = delete;
  VekProcessingGuard& operator=(const VekProcessingGuard&) = delete;

 private:
  Vek* vek_;
  bool ramp_;
};
