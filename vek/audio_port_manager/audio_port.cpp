#include "vek/audio_port_manager/audio_port.h"

bool CAudioPort::Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
                      AudioPortRenderCallback render, void* render_user, AudioPortManager* owner) {
  device_id_ = device_id;
  notify_ = notify;
  notify_user_ = notify_user;
  render_ = render;
  render_user_ = render_user;
  owner_ = owner;
  return true;
}

int CAudioPort::Close() {
  owner_ = nullptr;
  notify_ = nullptr;
  render_ = nullptr;
  notify_user_ = nullptr;
  render_user_ = nullptr;
  pending_requests_.store(0);
  device_id_ = -1;
  return 0;
}

void CAudioPort::Request(int32_t type, intptr_t value) {
  if (!notify_) return;
  pending_requests_.fetch_add(1);
  AudioPortNotify notify = audio_port_notify(type, value);
  // A request nobody will answer (the owner's queue is full) must not keep the port waiting.
  if (notify_(&notify, notify_user_) < 0) AcknowledgeRequest();
}

void CAudioPort::RequestBufferSize(int frames) { Request(kAudioNotifyBufferSize, frames); }
void CAudioPort::RequestSampleRate(int hz) { Request(kAudioNotifySampleRate, hz); }
void CAudioPort::RequestFormat(int format) { Request(kAudioNotifyFormat, format); }
void CAudioPort::RequestRestart() { Request(kAudioNotifyRestart, 0); }

bool CAudioPort::AcknowledgeRequest() {
  // A close forgets the requests pending (a restart closes and opens the port again), and one of
  // them may still be answered afterwards: that answer counts nothing.
  int pending = pending_requests_.load();
  while (pending > 0 && !pending_requests_.compare_exchange_weak(pending, pending - 1)) {
  }
  return true;
}

int CAudioPort::Render(intptr_t first_argument, int frame_count, float** outputs) {
  if (!render_) return -1;
  return render_(first_argument, frame_count, outputs, render_user_);
}

int CAudioPortProperties::GetBitsPerSample(int format) {
  switch (format) {
    case 8:
    case 512:
      return 16;
    case 16:
    case 1024:
      return 24;
    case 32:
    case 2048:
    case 8192:
      return 32;
    default:
      return -1;
  }
}
