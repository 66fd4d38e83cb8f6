#include "hosts/vst/vek_audio_effect.h"

#include <cstdio>
#include <cstring>

#include "hosts/vst/layer/vst_text.h"
#include "hosts/vst/vek_vst.h"
#include "kiv/core/kiv_fpu_guard.h"
#include "vek/synth_document.h"
#include "vek/vek_midi_bank.h"

namespace {

// Program names reach the host cut to this many characters.
constexpr size_t kProgramNameChars = 23;

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Sets a flag for a scope.
class FlagScope {
 public:
  explicit FlagScope(std::atomic<bool>* flag) : flag_(flag) { flag_->store(true); }
  ~FlagScope() { flag_->store(false); }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  std::atomic<bool>* flag_;
};

void Silence(float** outputs, int32_t frames) {
  for (int channel = 0; channel < VekAudioEffect::kOutputCount; ++channel) {
    if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(float) * frames);
  }
}

}  // namespace

VekAudioEffect::VekAudioEffect(audioMasterCallback host, const VekEffectIdentity& identity)
    : AudioEffectX(host, identity.program_count, identity.parameter_count),
      vendor_(identity.vendor),
      product_(identity.product),
      effect_name_(identity.product),
      vendor_version_(identity.vendor_version),
      last_values_(
          new std::atomic<float>[identity.parameter_count > 0 ? identity.parameter_count : 1]()) {
  setUniqueID(identity.unique_id);
  setNumInputs(kInputCount);
  setNumOutputs(kOutputCount);
  canProcessReplacing();
  programsAreChunks();
  isSynth();
  hasVu(false);
  hasClip(false);
  mutex_.Init();
}

VekAudioEffect::~VekAudioEffect() { close(); }

intptr_t VekAudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt) {
  KivFpuGuard engine_mode;
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

// --- The application's life ---

bool VekAudioEffect::MayCreateHere() {
  // The thread that renders is the audio thread whatever the host says; a host that does not say
  // may still call from it.
  if (render_thread_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return false;
  return getCurrentProcessLevel() != kVstProcessLevelRealtime;
}

void VekAudioEffect::EnsureApplication() {
  KivMutexLock lock(&mutex_);
  if (creation_tried_ || creating_.load()) return;
  creation_tried_ = true;
  creating_.store(true);
  KivFpuGuard engine_mode;
  std::unique_ptr<VekVst> application;
  try {
    application.reset(new VekVst(this));
    if (!application->Start()) {
      // Start reported why; a start that stopped half-way still shuts down what it began.
      application->Shutdown();
      application.reset();
    }
  } catch (...) {
    application.reset();
  }
  if (application) {
    AudioEffectX::setProgram(0);
    owned_application_ = std::move(application);
    application_.store(owned_application_.get(), std::memory_order_release);
  }
  updateDisplay();
  creating_.store(false);
}

void VekAudioEffect::open() { EnsureApplication(); }

void VekAudioEffect::close() {
  suspend();
  KivMutexLock lock(&mutex_);
  if (!owned_application_) return;
  KivFpuGuard engine_mode;
  {
    HostCallsHeldOff held_off(this);
    application_.store(nullptr, std::memory_order_release);
  }
  owned_application_->UnbindSyncPort();
  owned_application_->Shutdown();
  owned_application_.reset();
}

void VekAudioEffect::suspend() {
  if (!resumed_) return;
  if (VekVst* application = GetApplication()) application->AllNotesOff();
  resumed_ = false;
}

void VekAudioEffect::resume() {
  if (MayCreateHere()) EnsureApplication();
  wantEvents();
  resumed_ = true;
}

void VekAudioEffect::setSampleRate(float rate) {
  if (rate == getSampleRate()) return;
  AudioEffectX::setSampleRate(rate);
  if (VekVst* application = GetApplication()) application->SetSampleRate(rate);
}

// --- Audio and events ---

void VekAudioEffect::processReplacing(float** inputs, float** outputs, int32_t frames) {
  render_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  KivFpuGuard engine_mode;
  if (VekVst* application = GetApplication()) {
    application->Process(inputs, outputs, frames);
  } else {
    Silence(outputs, frames);
  }
}

void VekAudioEffect::process(float** inputs, float** outputs, int32_t frames) {
  render_thread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  KivFpuGuard engine_mode;
  if (VekVst* application = GetApplication()) application->Process(inputs, outputs, frames);
}

int32_t VekAudioEffect::processEvents(VstEvents* events) {
  KivFpuGuard engine_mode;
  if (VekVst* application = GetApplication()) application->ProcessEvents(events);
  return 1;
}

// --- Parameters ---

VekParameterSetVst* VekAudioEffect::CurrentParameterSet() const {
  VekVst* application = GetApplication();
  SynthDocument* document = application ? application->GetCurrentDocument() : nullptr;
  return document ? dynamic_cast<VekParameterSetVst*>(document->GetParameterSet()) : nullptr;
}

void VekAudioEffect::AutomateParameter(int index, float normalized) {
  if (!IsChangingItself()) setParameterAutomated(index, normalized);
}

void VekAudioEffect::setParameter(int32_t index, float value) {
  if (IsChangingItself()) return;
  KivFpuGuard engine_mode;
  HostCall call(this);
  if (!call.Entered()) return;
  if (VekParameterSetVst* parameters = CurrentParameterSet()) {
    parameters->SetNormalized(index, value);
  }
}

float VekAudioEffect::getParameter(int32_t index) {
  KivFpuGuard engine_mode;
  HostCall call(this);
  if (call.Entered()) {
    const VekParameterSetVst* parameters = CurrentParameterSet();
    last_values_[index].store(parameters ? parameters->GetNormalized(index) : 0.0f);
  }
  return last_values_[index].load();
}

void VekAudioEffect::getParameterName(int32_t index, char* text) {
  if (MayCreateHere()) EnsureApplication();
  HostCall call(this);
  if (!call.Entered()) return;
  if (VekParameterSetVst* parameters = CurrentParameterSet()) parameters->GetName(index, text);
}

void VekAudioEffect::getParameterDisplay(int32_t index, char* text) {
  HostCall call(this);
  if (!call.Entered()) return;
  if (VekParameterSetVst* parameters = CurrentParameterSet()) {
    parameters->GetDisplay(index, text);
  }
}

bool VekAudioEffect::getParameterProperties(int32_t index, VstParameterProperties* properties) {
  HostCall call(this);
  VekParameterSetVst* parameters = call.Entered() ? CurrentParameterSet() : nullptr;
  if (!parameters || !parameters->IsSwitch(index)) return false;
  properties->flags = kVstParameterIsSwitch;
  return true;
}

bool VekAudioEffect::canParameterBeAutomated(int32_t index) {
  HostCall call(this);
  VekParameterSetVst* parameters = call.Entered() ? CurrentParameterSet() : nullptr;
  return parameters && parameters->CanBeAutomated(index);
}

// --- Programs ---

VekMidiBank* VekAudioEffect::Programs() const {
  VekVst* application = GetApplication();
  return application ? application->GetMidiBank() : nullptr;
}

int32_t VekAudioEffect::getProgram() {
  const VekMidiBank* programs = Programs();
  return programs ? programs->GetCurrentIndex() : 0;
}

void VekAudioEffect::setProgram(int32_t program) {
  FlagScope changing(&in_set_program_);
  KivMutexLock lock(&mutex_);
  VekVst* application = GetApplication();
  if (!application || creating_.load()) return;
  KivFpuGuard engine_mode;
  HostCallsHeldOff held_off(this);
  application->SelectProgram(program + 1);
}

void VekAudioEffect::setProgramName(const char* name) {
  VekVst* application = GetApplication();
  if (SynthDocument* document = application ? application->GetCurrentDocument() : nullptr) {
    // The preset keeps its place in the library; the current program takes the name, so that
    // the host reads back what it named.
    document->RenamePreset(name, false);
  }
}

void VekAudioEffect::getProgramName(char* name) {
  const VekMidiBank* programs = Programs();
  const std::string text =
      programs ? programs->GetProgramName(programs->GetCurrentIndex() + 1) : "Default";
  vst_copy_text(name, text.c_str(), kProgramNameChars);
}

bool VekAudioEffect::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  const VekMidiBank* programs = Programs();
  if (!programs || index < 0 || index >= programs->GetProgramCount()) return false;
  vst_copy_text(text, programs->GetProgramName(index + 1).c_str(), kProgramNameChars);
  return true;
}

int32_t VekAudioEffect::getMidiProgramName(int32_t channel, MidiProgramName* name) {
  const VekMidiBank* programs = Programs();
  if (!programs) return 0;
  const int32_t program = name->thisProgramIndex;
  if (program < 0 || program >= programs->GetProgramCount()) return 0;
  name->midiProgram = static_cast<int8_t>(program);
  name->midiBankMsb = -1;
  name->midiBankLsb = -1;
  name->reserved = 0;
  name->parentCategoryIndex = -1;
  name->flags = 0;
  vst_copy_text(name->name, programs->GetProgramName(program + 1).c_str(), sizeof name->name - 1);
  return programs->GetProgramCount();
}

bool VekAudioEffect::copyProgram(int32_t destination) {
  VekMidiBank* programs = Programs();
  if (!programs || destination < 0 || destination >= programs->GetProgramCount()) return false;
  const VekMidiProgram current = programs->GetCurrentProgram();
  programs->SetProgram(destination + 1, current);
  return true;
}

// --- State ---

int32_t VekAudioEffect::getChunk(void** data, bool is_preset) {
  VekVst* application = GetApplication();
  if (!application) return 0;
  KivFpuGuard engine_mode;
  application->TakeHostChanges();
  if (!application->GetStateChunk(chunk_buffer_, is_preset)) return 0;
  *data = const_cast<uint8_t*>(chunk_buffer_.PackedData());
  return chunk_buffer_.PackedSize();
}

int32_t VekAudioEffect::setChunk(void* data, int32_t byte_count, bool is_preset) {
  FlagScope changing(&in_set_chunk_);
  KivFpuGuard engine_mode;
  if (MayCreateHere()) EnsureApplication();
  VekVst* application = GetApplication();
  if (!application) return 0;
  HostCallsHeldOff held_off(this);
  // Processing stays suspended for the whole call and fades back in afterwards.
  application->SetStateChunk(data, byte_count);
  return 0;
}

// --- What the host asks of the product ---

bool VekAudioEffect::getEffectName(char* name) {
  vst_copy_text(name, effect_name_.c_str(), kVstMaxEffectNameLen);
  return true;
}

bool VekAudioEffect::getVendorString(char* text) {
  vst_copy_text(text, vendor_.c_str(), kVstMaxVendorStrLen);
  return true;
}

bool VekAudioEffect::getProductString(char* text) {
  vst_copy_text(text, product_.c_str(), kVstMaxProductStrLen);
  return true;
}

int32_t VekAudioEffect::canDo(const char* text) {
  return EqualIgnoringCase(text, "receiveVstEvents") ||
                 EqualIgnoringCase(text, "receiveVstMidiEvent")
             ? 1
             : -1;
}

bool VekAudioEffect::getInputProperties(int32_t index, VstPinProperties* properties) {
  return false;  // an instrument: no inputs
}

bool VekAudioEffect::getOutputProperties(int32_t index, VstPinProperties* properties) {
  if (index < 0 || index >= kOutputCount) return false;
  std::snprintf(properties->label, sizeof properties->label, "%s %1d", product_.c_str(), index + 1);
  properties->flags = kVstPinIsActive | kVstPinIsStereo;
  return true;
}
