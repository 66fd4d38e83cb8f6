#include "hosts/vst/vek_vst.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hosts/vst/vek_audio_effect.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "hosts/vst/vst_ports.h"
#include "kiv/core/kiv_diagnostics.h"
#include "vek/synth_document.h"
#include "vek/vek_instance_seed.h"

VekVst::VekVst(VekAudioEffect* effect)
    : Vek(true), effect_(effect), seed_(vek_next_instance_seed()) {}

VekVst::~VekVst() { StopWorker(); }

bool VekVst::Start() {
  const bool started = Vek::Start();
  output_port_.store(dynamic_cast<CVstAudioOutputPort*>(GetAudioPortManager().GetOutputPort()),
                     std::memory_order_release);
  SetSampleRate(effect_->getSampleRate());
  if (auto* sync = dynamic_cast<CVstSyncInputPort*>(GetSyncInputPort())) sync->Bind(effect_);
  if (!started || !OpenInitialDocument(false)) return false;
  CMidiInputPortManager& midi = GetMidiInputPortManager();
  midi.OpenPort(0);
  for (int index = 0; index < midi.GetOpenPortCount(); ++index) {
    if (auto* port = dynamic_cast<CVstMidiInputPort*>(midi.GetPort(index))) {
      midi_port_.store(port);
      break;
    }
  }
  // The worker's work takes the effect's lock; it applies what MIDI queued.
  worker_ = std::make_unique<VekVstWorker>([this] { effect_->ApplyMidiProgramChanges(); },
                                           kWorkerPeriodMilliseconds);
  if (!worker_->Start()) {
    kiv_error(nullptr, "vek_vst.cpp", __LINE__, "%s", kiv_text::kObjectCreation);
    return false;
  }
  return true;
}

void VekVst::StopWorker() {
  if (worker_) worker_->Stop();
}

bool VekVst::PostMidiPortNotify(const MidiPortNotify& notify) {
  if (!notifications_.Push(notify)) return false;
  if (notify.type == kMidiNotifyProgramChange) {
    program_changes_queued_.store(true);
    if (worker_) worker_->Wake();
  }
  return true;
}

void VekVst::OnProgramChange(int channel, int program) {
  {
    VekAudioEffect::HostCallsHeldOff held_off(effect_);
    Vek::OnProgramChange(channel, program);
  }
  display_update_wanted_.store(true);
}

void VekVst::LoadRowIntoCurrentProgram(const KivDbRowPtr& preset_node, bool unused) {
  {
    VekAudioEffect::HostCallsHeldOff held_off(effect_);
    Vek::LoadRowIntoCurrentProgram(preset_node, unused);
  }
  display_update_wanted_.store(true);
}

void VekVst::ApplyProgramChanges() {
  struct Applying {
    explicit Applying(std::atomic<bool>* flag) : flag(flag) { flag->store(true); }
    ~Applying() { flag->store(false); }
    std::atomic<bool>* flag;
  } applying(&applying_program_changes_);
  // Cleared before the queue is read: a change queued from here on is seen by the next pass.
  program_changes_queued_.store(false);
  Vek::ApplyProgramChanges(notifications_);
}

KivOrderLock& VekVst::GetOrderLock() { return effect_->GetOrderLock(); }

void VekVst::HoldParameterCallsOff() { effect_->HoldHostCallsOff(); }

void VekVst::LetParameterCallsIn() { effect_->LetHostCallsIn(); }

CPortFactory* VekVst::CreatePortFactory() { return new CVstPortFactory(); }

SynthDocument* VekVst::CreateDocument() {
  SynthDocument* document = effect_->CreateDocument();
  if (document) document->SetSynthSeed(seed_);
  return document;
}

VekParameterSet* VekVst::CreateParameterSet() {
  return new VekParameterSetVst(effect_, &blocks_rendered_, this);
}

void VekVst::Shutdown() {
  StopWorker();
  output_port_.store(nullptr, std::memory_order_release);
  midi_port_.store(nullptr, std::memory_order_release);
  Vek::Shutdown();
}

void VekVst::UnbindSyncPort() {
  if (auto* sync = dynamic_cast<CVstSyncInputPort*>(GetSyncInputPort())) sync->Bind(nullptr);
}

void VekVst::AllNotesOff() { RequestAllNotesOff(); }

void VekVst::ProcessEvents(const VstEvents* events) {
  CVstMidiInputPort* port = midi_port_.load(std::memory_order_acquire);
  if (!events || !port) return;
  // In real time the MIDI input takes them at once, from whichever thread the host calls.
  if (effect_->getCurrentProcessLevel() != kVstProcessLevelOffline) {
    port->ProcessEvents(events);
    return;
  }
  VstEvent* const* slots = vst_event_slots(events);
  t_midi_event record;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    if (!vst_midi_record(slots[i], &record)) continue;
    if (block_event_count_ < kBlockEventCapacity) {
      block_events_[block_event_count_++] = record;
    } else {
      port->PostEvent(record);
    }
  }
}

namespace {

bool is_program_change(const t_midi_event& event) { return (event.status & 0xF0) == 0xC0; }

}  // namespace

void VekVst::Process(float** inputs, float** outputs, int frames) {
  CVstAudioOutputPort* port = output_port_.load(std::memory_order_acquire);
  CVstMidiInputPort* midi = midi_port_.load(std::memory_order_acquire);
  // Without a MIDI input (it did not open) nothing plays the events.
  if (!midi) block_event_count_ = 0;
  if (!port) {
    block_event_count_ = 0;
    for (int channel = 0; channel < 2; ++channel) {
      if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * frames);
    }
    return;
  }
  if (effect_->getCurrentProcessLevel() != kVstProcessLevelOffline) {
    for (int i = 0; i < block_event_count_; ++i) midi->PostEvent(block_events_[i]);
    block_event_count_ = 0;
    RenderPart(port, inputs, outputs, 0, frames);
  } else {
    // Offline nothing runs against the clock: what MIDI changed applies before this block, and
    // a change among its events before the frames after it.
    if (HasProgramChangesQueued()) effect_->ApplyMidiProgramChanges();
    int next_event = 0;
    int done = 0;
    while (done < frames || next_event < block_event_count_) {
      const int end = QueuePart(midi, done, frames, &next_event);
      if (end > done) RenderPart(port, inputs, outputs, done, end - done);
      done = std::max(done, end);
      if (next_event < block_event_count_) ApplyProgramChangeNow(block_events_[next_event++]);
    }
    block_event_count_ = 0;
  }
  blocks_rendered_.fetch_add(1, std::memory_order_release);
}

int VekVst::QueuePart(CVstMidiInputPort* port, int first_frame, int frames, int* first_event) {
  int i = *first_event;
  for (; i < block_event_count_; ++i) {
    const t_midi_event& event = block_events_[i];
    if (is_program_change(event)) {
      *first_event = i;
      return std::min(std::max(event.offset, first_frame), frames);
    }
    t_midi_event shifted = event;
    shifted.offset = std::max(event.offset - first_frame, 0);
    port->PostEvent(shifted);
  }
  *first_event = i;
  return frames;
}

void VekVst::RenderPart(CVstAudioOutputPort* port, float** inputs, float** outputs,
                        int first_frame, int frames) {
  float* part[2] = {outputs[0] ? outputs[0] + first_frame : nullptr,
                    outputs[1] ? outputs[1] + first_frame : nullptr};
  // An instrument has no inputs: the host's input list is not read.
  port->Render(inputs, 0, part, frames);
}

void VekVst::ApplyProgramChangeNow(const t_midi_event& change) {
  // The way MIDI's changes go, so that channel and omni decide as for any other.
  if (!PostMidiPortNotify(midi_port_notify(kMidiNotifyProgramChange, change.status & 0x0F,
                                           change.data1 & 0x7F))) {
    return;
  }
  effect_->ApplyMidiProgramChanges();
}

void VekVst::SetSampleRate(float rate) {
  if (!std::isfinite(rate) || rate < kMinSampleRate || rate > kMaxSampleRate) return;
  CVstAudioOutputPort* port = output_port_.load(std::memory_order_acquire);
  const CAudioPortProperties* properties = port ? port->GetProperties() : nullptr;
  if (!port || !properties) return;
  const int hz = static_cast<int>(rate);
  if (hz == properties->GetSampleRate()) return;
  port->RequestSampleRate(hz);
  // The host's GUI thread is here now: the new rate applies before the next block.
  VekAudioEffect::HostCallsHeldOff held_off(effect_);
  DeliverAudioPortNotifications();
}

