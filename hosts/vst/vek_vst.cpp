#include "hosts/vst/vek_vst.h"

#include <cmath>
#include <cstring>

#include "hosts/vst/vek_audio_effect.h"
#include "hosts/vst/vek_parameter_set_vst.h"
#include "hosts/vst/vst_ports.h"
#include "vek/synth_document.h"

namespace {

// The synths' seeds: fixed, so that a project renders the same samples whenever its state comes
// back, and apart for each instance of the process, so that layered instances do not play the
// same noise.
uint32_t NextInstanceSeed() {
  static std::atomic<uint32_t> instances{0};
  constexpr uint32_t kFirstSeed = 1;
  constexpr uint32_t kSeedStep = 0x9E3779B9u;
  return kFirstSeed + instances.fetch_add(1) * kSeedStep;
}

}  // namespace

VekVst::VekVst(VekAudioEffect* effect) : Vek(true), effect_(effect), seed_(NextInstanceSeed()) {
  SetPeriod(kTimerMilliseconds);
}

VekVst::~VekVst() { Stop(); }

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
  AddClient(this);
  return true;
}

bool VekVst::PostMidiPortNotify(const MidiPortNotify& notify) {
  return notifications_.Push(notify);
}

void VekVst::OnProgramChange(int channel, int program) {
  {
    VekAudioEffect::HostCallsHeldOff held_off(effect_);
    Vek::OnProgramChange(channel, program);
  }
  if (effect_->WantsDisplayUpdate()) effect_->updateDisplay();
}

void VekVst::LoadRowIntoCurrentProgram(const KivDbRowPtr& preset_node, bool unused) {
  {
    VekAudioEffect::HostCallsHeldOff held_off(effect_);
    Vek::LoadRowIntoCurrentProgram(preset_node, unused);
  }
  if (effect_->WantsDisplayUpdate()) effect_->updateDisplay();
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
  Stop();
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
    for (int channel = 0; channel < 2; ++channel) {
      if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * frames);
    }
    return;
  }
  // An instrument has no inputs: the host's input list is not read.
  port->Render(inputs, 0, outputs, frames);
  blocks_rendered_.fetch_add(1, std::memory_order_release);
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

void VekVst::TakeHostChanges() {
  SynthDocument* document = GetCurrentDocument();
  auto* parameters =
      document ? dynamic_cast<VekParameterSetVst*>(document->GetParameterSet()) : nullptr;
  if (parameters && parameters->TakeHostChanges()) document->SetPresetDirty(true);
}

void VekVst::OnTimer() {
  MidiPortNotify notify;
  while (notifications_.Pop(&notify)) {
    if (notify.type == kMidiNotifyProgramChange) {
      OnProgramChange(static_cast<int>(notify.value1), notify.value2);
    }
  }
  TakeHostChanges();
  CAudioPort* port = GetAudioPortManager().GetOutputPort();
  if (port && port->GetPendingRequestCount() > 0) {
    VekAudioEffect::HostCallsHeldOff held_off(effect_);
    DeliverAudioPortNotifications();
  }
}
