/*
 * Runs one function on a thread that sleeps on a wake event with a time limit, which Wake and Stop
 * both signal.
 */
#include "hosts/vst/vek_vst_worker.h"

#include <system_error>

#include "kiv/platform/kiv_platform.h"

VekVstWorker::VekVstWorker(std::function<void()> work, unsigned period_milliseconds)
    : work_(std::move(work)), period_(period_milliseconds), event_(kiv_wake_event_new()) {}

VekVstWorker::~VekVstWorker() {
  Stop();
  // Only after the join, since Run waits on this event.
  kiv_wake_event_delete(event_);
}

bool VekVstWorker::Start() {
  if (!event_ || thread_.joinable()) return false;
  stopping_.store(false);
  try {
    thread_ = std::thread(&VekVstWorker::Run, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void VekVstWorker::Stop() {
  if (!thread_.joinable()) return;
  stopping_.store(true);
  kiv_wake_event_signal(event_);
  thread_.join();
}

void VekVstWorker::Wake() { kiv_wake_event_signal(event_); }

void VekVstWorker::Run() {
  while (!stopping_.load()) {
    kiv_wake_event_wait(event_, period_);
    // Checked again after the wait, so the signal from Stop ends the loop without another run of
    // the work.
    if (stopping_.load()) break;
    work_();
  }
}
