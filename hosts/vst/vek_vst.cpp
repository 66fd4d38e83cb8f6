/*
 * Connects the synth core to one effect: the host's audio, MIDI and rate calls go to ports that
 * Start looks up and keeps in atomic pointers. Process and ProcessEvents load those pointers on
 * each call, so before Start and after Shutdown they find null and leave the synth alone. Program
 * changes take a longer path: PostMidiPortNotify queues them and wakes the worker, and
 * ApplyProgramChanges works through the queue on the worker or, offline, ahead of the next block.
 */
#include "hosts/vst/vek_vst.h"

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
  // The cast gives null for another port type, and Process then writes silence. The store comes
  // before SetSampleRate, which returns early without a port.
  output_port_.store(dynamic_cast<CVstAudioOutputPort*>(GetAudioPortManager().GetOutputPort()),
                     std::memory_order_release);
  SetSampleRate(effect_->getSampleRate());
  if (auto* sync = dynamic_cast<CVstSyncInputPort*>(GetSyncInputPort())) sync->Bind(effect_);
  if (!started || !OpenInitialDocument(false)) return false;
  CMidiInputPortManager& midi = GetMidiInputPortManager();
  midi.OpenPort(0);
  // The first open port of the VST type wins; with none, midi_port_ stays null and ProcessEvents
  // drops the host's events.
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
    // Raised only once the record is in the queue; raised earlier, a pass could clear it and read
    // the queue before the record arrived.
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
  // HasProgramChangesQueued reads the queued flag first and this one second, so raising this one
  // before the other falls leaves no gap in which both look false. The destructor lowers it
  // however the function is left.
  struct Applying {
    explicit Applying(std::atomic<bool>* flag) : flag(flag) { flag->store(true); }
    ~Applying() { flag->store(false); }
    std::atomic<bool>* flag;
  } applying(&applying_program_changes_);
  // Cleared before the queue is read: a change queued from here on is seen by the next pass.
  program_changes_queued_.store(false);
  Vek::ApplyProgramChanges(notifications_);
}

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
  if (CVstMidiInputPort* port = midi_port_.load(std::memory_order_acquire)) {
    port->ProcessEvents(events);
  }
}

void VekVst::Process(float** inputs, float** outputs, int frames) {
  CVstAudioOutputPort* port = output_port_.load(std::memory_order_acquire);
  if (!port) {
    // A null channel pointer is skipped, and the block is not counted, since no synth took queued
    // changes in it.
    for (int channel = 0; channel < 2; ++channel) {
      if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * frames);
    }
    return;
  }
  // Offline nothing runs against the clock: what MIDI changed applies before this block.
  if (HasProgramChangesQueued() &&
      effect_->getCurrentProcessLevel() == kVstProcessLevelOffline) {
    effect_->ApplyMidiProgramChanges();
  }
  // An instrument has no inputs: the host's input list is not read.
  port->Render(inputs, 0, outputs, frames);
  // Counted after Render returns, so a parameter set does not take a host value for delivered
  // while the block is still rendering.
  blocks_rendered_.fetch_add(1, std::memory_order_release);
}

void VekVst::SetSampleRate(float rate) {
  // A rate that is not finite or lies outside the limits leaves the current one in force; the
  // limits themselves pass.
  if (!std::isfinite(rate) || rate < kMinSampleRate || rate > kMaxSampleRate) return;
  CVstAudioOutputPort* port = output_port_.load(std::memory_order_acquire);
  const CAudioPortProperties* properties = port ? port->GetProperties() : nullptr;
  if (!port || !properties) return;
  // 44100.7 becomes 44100, so nothing is requested when the port already runs at 44100.
  const int hz = static_cast<int>(rate);
  if (hz == properties->GetSampleRate()) return;
  port->RequestSampleRate(hz);
  // The host's GUI thread is here now: the new rate applies before the next block.
  VekAudioEffect::HostCallsHeldOff held_off(effect_);
  DeliverAudioPortNotifications();
}

