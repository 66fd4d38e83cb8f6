// The realtime side of the application object: the audio callback, the processing gate with its
// suspension count, the gain ramp that fades the output in after a change, the fade to silence
// while suspended, and the CPU load with the standalone form's overload protection.

#include <algorithm>
#include <cmath>
#include <exception>

#include "kiv/services/kiv_clock.h"
#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_fpu_guard.h"
#include "modular/sync_input_port.h"
#include "vek/synth_document.h"
#include "vek/vek.h"
#include "vek/vek_messages.h"

namespace {

constexpr int kDefaultSampleRate = 44100;
// The fade-in after a change lasts 1/16 s.
constexpr int kRampDivisor = 16;
// A block above this load (percent of its real-time duration) makes the standalone form skip
// blocks.
constexpr float kOverloadPercent = 95.0f;
// Output below this (-100 dBFS) is silence: sound that starts from there needs no fade-in.
constexpr float kSoundingLevel = 1e-5f;

bool IsSounding(const float* channel, int frame_count) {
  for (int i = 0; i < frame_count; ++i) {
    if (std::fabs(channel[i]) > kSoundingLevel) return true;
  }
  return false;
}

void fade_to_zero(float* channel, int frame_count, float last) {
  std::fill(channel, channel + frame_count, 0.0f);
  if (last == 0.0f) return;
  VekGainRamp fade;
  fade.gain = last;
  fade.length = frame_count - 1;
  fade.SetTarget(0.0f);
  for (int i = 0; i < frame_count; ++i) {
    channel[i] = fade.gain;
    fade.Advance();
  }
}

// Adds a linear fade from the last sample of the previous block to 0 over the block.
void add_fade_to_zero(float* channel, int frame_count, float last) {
  if (last == 0.0f) return;
  VekGainRamp fade;
  fade.gain = last;
  fade.length = std::max(frame_count - 1, 1);
  fade.SetTarget(0.0f);
  for (int i = 0; i < frame_count; ++i) {
    channel[i] += fade.gain;
    fade.Advance();
  }
}

}  // namespace

int Vek::GetOutputSampleRate() const {
  const CAudioPortProperties* properties = audio_ports_.GetOutputProperties();
  const int rate = properties ? properties->GetSampleRate() : 0;
  return rate > 0 ? rate : kDefaultSampleRate;
}

void Vek::SuspendProcessing() {
  std::lock_guard<std::mutex> lock(suspend_mutex_);
  if (suspend_count_ == 0) {
    gate_.Enter(KivRealtimeGate::kGuiSide);
    // Whatever reads the synth now reads the changes a host queued for it.
    if (SynthDocument* document = GetCurrentDocument()) {
      try {
        document->TakeQueuedChanges();
      } catch (const std::exception&) {
        // Out of memory delivering a text: the rest stays queued for the next block.
      }
    }
  }
  ++suspend_count_;
}

void Vek::ResumeProcessing(bool ramp) {
  std::lock_guard<std::mutex> lock(suspend_mutex_);
  if (suspend_count_ <= 0) return;
  --suspend_count_;
  // Only sound that was playing fades back in: a note that starts after the change plays at
  // its full level from its first sample.
  if (ramp && sounding_) {
    StartRamp();
    tail_pending_ = true;
  }
  if (suspend_count_ == 0) {
    KeepStateSnapshot();
    gate_.Leave(KivRealtimeGate::kGuiSide);
  }
}

void Vek::KeepStateSnapshot() {
  SynthDocument* document = GetCurrentDocument();
  if (!document) return;
  try {
    document->KeepStateSnapshot();
  } catch (const std::exception&) {
    // Out of memory: the state keeps the previous copy.
  }
}

void Vek::RequestAllNotesOff() { all_notes_off_requested_.store(true); }

bool Vek::PollMidiActivity() {
  if (!midi_received_.exchange(false)) return false;
  midi_activity_.Notify(VekMidiReceivedMsg());
  return true;
}

bool Vek::ProcessAudio(intptr_t first_argument, int frame_count, float** outputs) {
  // An empty block has no sample to keep and no duration to measure.
  if (frame_count <= 0 || !outputs || !outputs[0] || !outputs[1]) return true;
  KivFpuGuard fpu_guard;
  KivRealtimeThreadScope realtime;
  if (!gate_.Enter(KivRealtimeGate::kAudioSide)) {
    // The GUI side holds the gate and may be changing anything: touch only the MIDI input's
    // queue, which keeps what came as the state it leaves, and the output. Out of the gate at
    // once, so that a GUI side waiting for the last block to leave is never kept waiting by
    // blocks that render nothing, however closely they follow each other.
    midi_ports_.HoldEvents();
    gate_.Leave(KivRealtimeGate::kAudioSide);
    RenderSilence(frame_count, outputs);
    return true;
  }
  if (stopwatch_) kiv_stopwatch_start(stopwatch_);
  bool rendered = true;
  if (overload_skip_ > 0) {
    RenderSilence(frame_count, outputs);
  } else {
    rendered = RenderBlock(first_argument, frame_count, outputs);
  }
  midi_ports_.ClearBlockEvents();
  MeasureLoad(frame_count);
  gate_.Leave(KivRealtimeGate::kAudioSide);
  return rendered;
}

bool Vek::RenderBlock(intptr_t first_argument, int frame_count, float** outputs) {
  if (sync_port_) sync_port_->Advance(frame_count, static_cast<float>(GetOutputSampleRate()));
  if (midi_ports_.ProcessEvents(0, frame_count) != 0) midi_received_.store(true);
  if (all_notes_off_requested_.exchange(false)) midi_ports_.AllNotesOff();
  SynthDocument* document = GetCurrentDocument();
  if (!document || !document->Process(first_argument, frame_count, outputs)) {
    // Whatever the buffers hold is not sound: they fade from the last block to silence.
    RenderSilence(frame_count, outputs);
    sounding_ = false;
    return false;
  }
  sounding_ = IsSounding(outputs[0], frame_count) || IsSounding(outputs[1], frame_count);
  if (faded_out_) {
    // A silent block in between faded the sound out (a fade-in under way too): it comes back
    // from silence, never at once.
    faded_out_ = false;
    StartRamp();
  }
  if (ramp_active_) ApplyRamp(frame_count, outputs);
  if (tail_pending_) {
    // A change made between two blocks left no silent block to fade the old sound out: its
    // last sample fades to 0 under the new sound's ramp instead of stopping dead.
    add_fade_to_zero(outputs[0], frame_count, last_left_);
    add_fade_to_zero(outputs[1], frame_count, last_right_);
    tail_pending_ = false;
  }
  last_left_ = outputs[0][frame_count - 1];
  last_right_ = outputs[1][frame_count - 1];
  return true;
}

void Vek::RenderSilence(int frame_count, float** outputs) {
  if (last_left_ != 0.0f || last_right_ != 0.0f) faded_out_ = true;
  fade_to_zero(outputs[0], frame_count, last_left_);
  fade_to_zero(outputs[1], frame_count, last_right_);
  // The fade has arrived at silence (a one-frame block holds only its start), so the next
  // silent block does not repeat it.
  last_left_ = 0.0f;
  last_right_ = 0.0f;
}

void Vek::StartRamp() {
  ramp_.length = std::max(GetOutputSampleRate() / kRampDivisor, 1);
  ramp_.gain = 0.0f;
  ramp_.SetTarget(1.0f);
  ramp_active_ = true;
}

void Vek::ApplyRamp(int frame_count, float** outputs) {
  float* left = outputs[0];
  float* right = outputs[1];
  for (int i = 0; i < frame_count; ++i) {
    left[i] *= ramp_.gain;
    right[i] *= ramp_.gain;
    ramp_.Advance();
  }
  if (ramp_.gain == ramp_.target) ramp_active_ = false;
}

double Vek::MeasureBlockMicroseconds() const {
  return stopwatch_ ? kiv_stopwatch_elapsed(stopwatch_) : 0.0;
}

void Vek::MeasureLoad(int frame_count) {
  const double block_microseconds =
      frame_count * 1000000.0 / static_cast<double>(GetOutputSampleRate());
  double percent = MeasureBlockMicroseconds() * 100.0 / block_microseconds;
  if (!(percent >= 0.0)) percent = 0.0;
  // Beyond this the skip count stops growing into the absurd.
  const float load = static_cast<float>(std::min(percent, 100000.0));
  if (!plug_in_ && load > kOverloadPercent && overload_skip_ <= 0) {
    // In double with the single-precision constant: a load of 145 still skips one block.
    const double skips = (static_cast<double>(load) - kOverloadPercent) * static_cast<double>(-0.02f);
    overload_skip_ = 1 - static_cast<int>(std::trunc(skips));
    return;
  }
  if (overload_skip_ > 0) {
    --overload_skip_;
    cpu_usage_.store(100.0f, std::memory_order_relaxed);
    return;
  }
  cpu_usage_.store(std::min(load, 100.0f), std::memory_order_relaxed);
}
