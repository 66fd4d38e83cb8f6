/*
 * Stands in for a sound device: a thread renders blocks of kFrames at the pace the sample rate
 * sets and sends the samples nowhere. Init raises running_ and starts the thread, the loop polls
 * that flag, and Close lowers it and waits for the thread to end. DummyOutputPace holds the time
 * the next block is due.
 */
#include "hosts/standalone/ports/dummy_audio_output_port.h"

#include <algorithm>

#include "kiv/platform/kiv_platform.h"

DummyOutputPace::DummyOutputPace(int frames, int sample_rate)
    : block_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(frames) / sample_rate))) {}

DummyOutputPace::Clock::duration DummyOutputPace::Wait(Clock::time_point now) const {
  return now >= due_ ? Clock::duration::zero() : due_ - now;
}

void DummyOutputPace::BlockDone(Clock::time_point now) {
  // Counts from the previous due time, not from now, so a block finished 3 ms late does not push
  // back the ones after it.
  due_ += block_;
  // Too far behind, the backlog is dropped; otherwise the loop would render block after block
  // without a pause to catch up.
  if (now - due_ > kMaxLateBlocks * block_) due_ = now + block_;
}

CDummyAudioOutputPort::CDummyAudioOutputPort() = default;

// The thread renders into this object's buffers, so it must have ended before the members go.
CDummyAudioOutputPort::~CDummyAudioOutputPort() { Close(); }

bool CDummyAudioOutputPort::Init(int device_id, AudioPortNotifyCallback notify, void* notify_user,
                                 AudioPortRenderCallback render, void* render_user,
                                 AudioPortManager* owner) {
  if (running_.load()) return false;
  CAudioPort::Init(device_id, notify, notify_user, render, render_user, owner);
  // The properties take no buffer size: the port renders its own blocks.
  properties_.SetBufferSize(kFrames);
  properties_.SetMinBufferSize(kFrames);
  blocks_.store(0);
  // Set before the thread starts, since RenderLoop ends as soon as it reads false.
  running_.store(true);
  if (thread_.Start(&CDummyAudioOutputPort::ThreadBody, this, KivThread::kNormal)) return true;
  running_.store(false);
  CAudioPort::Close();
  return false;
}

int CDummyAudioOutputPort::Close() {
  StopThread();
  return CAudioPort::Close();
}

void CDummyAudioOutputPort::StopThread() {
  // The exchange lets only the first caller through, so a Close followed by the destructor stops
  // the thread once.
  if (!running_.exchange(false)) return;
  while (thread_.IsRunning()) kiv_sleep(1);
  thread_.Stop();
}

unsigned CDummyAudioOutputPort::ThreadBody(KivThread*, void* port) {
  static_cast<CDummyAudioOutputPort*>(port)->RenderLoop();
  return 0;
}

void CDummyAudioOutputPort::RenderLoop() {
  // The rate is read once here, so a later change of it does not alter the pace of a running
  // thread.
  DummyOutputPace pace(kFrames, properties_.GetSampleRate());
  pace.Begin(DummyOutputPace::Clock::now());
  float* outputs[2] = {left_, right_};
  while (running_.load()) {
    // Waits in short steps, so that Close never waits long for the thread.
    for (auto wait = pace.Wait(DummyOutputPace::Clock::now());
         wait > DummyOutputPace::Clock::duration::zero() && running_.load();
         wait = pace.Wait(DummyOutputPace::Clock::now())) {
      // The cast rounds down, so one is added: with 0.4 ms left the thread sleeps 1 ms instead of
      // spinning on zero.
      const auto milliseconds =
          std::chrono::duration_cast<std::chrono::milliseconds>(wait).count() + 1;
      kiv_sleep(static_cast<unsigned>(std::min<long long>(milliseconds, kMaxSleepMilliseconds)));
    }
    // The wait also ends when the port is being closed, and no further block may be rendered then.
    if (!running_.load()) break;
    Render(0, kFrames, outputs);
    blocks_.fetch_add(1);
    pace.BlockDone(DummyOutputPace::Clock::now());
  }
}
