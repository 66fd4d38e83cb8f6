#include "hosts/vst/vek_audio_effect.h"

#include <cstdio>
#include <cstring>

#include "hosts/vst/editor/vek_editor_factory.h"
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
  vek_attach_editor(this);
}

VekAudioEffect::~VekAudioEffect() { close(); }

intptr_t VekAudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt) {
  KivFpuGuard engine_mode;
  // A box would stop the host's thread until someone clicks: a host scanning plug-ins, saving
  // or rendering has nobody to click.
  KivReportKeeperScope keep(&reports_);
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

void VekAudioEffect::KeptReports::Keep(const char* caption, const char* text) {
  try {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reports_.size() >= kMaxReports) reports_.erase(reports_.begin());
    reports_.push_back(std::string(caption) + ": " + text);
  } catch (const std::exception&) {
    // Out of memory: the report was logged, which is all that can be done.
  }
}

std::vector<std::string> VekAudioEffect::KeptReports::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> taken;
  taken.swap(reports_);
  return taken;
}

std::vector<std::string> VekAudioEffect::TakeReports() { return reports_.Take(); }

// --- The application's life ---

bool VekAudioEffect::MayCreateHere() {
  // The thread that renders is the audio thread whatever the host says; a host that does not say
  // may still call from it.
  if (render_thread_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return false;
  return getCurrentProcessLevel() != kVstProcessLevelRealtime;
}

void VekAudioEffect::EnsureApplication() {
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
    vek_editor_set_application(getEditor(), owned_application_.get());
    // A state the host handed over before the start is the project's: it applies now.
    if (!kept_chunk_.empty()) {
      FlagScope changing(&in_set_chunk_);
      HostCallsHeldOff held_off(this);
      owned_application_->SetStateChunk(kept_chunk_.data(), static_cast<int>(kept_chunk_.size()));
      kept_chunk_.clear();
    }
    NoteCurrentProgram();
  }
  creating_.store(false);
}

void VekAudioEffect::UpdateHostDisplay() {
  VekVst* application = GetApplication();
  if (application && !application->TakeDisplayUpdate()) return;
  if (WantsDisplayUpdate()) updateDisplay();
}

void VekAudioEffect::NoteCurrentProgram() {
  const VekMidiBank* programs = Programs();
  current_program_.store(programs ? programs->GetCurrentIndex() : 0);
}

void VekAudioEffect::open() {
  {
    KivMutexLock lock(&mutex_);
    if (creation_tried_) return;
    EnsureApplication();
  }
  // Whether or not the start succeeded, the host shows what there is now.
  if (WantsDisplayUpdate()) updateDisplay();
}

VekVst* VekAudioEffect::StartForEditor() {
  if (MayCreateHere()) {
    KivMutexLock lock(&mutex_);
    EnsureApplication();
  }
  return GetApplication();
}

void VekAudioEffect::close() {
  // The editor's window goes first: it shows the application that closes now. A host that
  // closes the effect with its editor open gets the editor closed.
  vek_editor_set_application(getEditor(), nullptr);
  suspend();
  // The worker's work takes the lock: it ends before the lock is taken here.
  if (VekVst* application = GetApplication()) application->StopWorker();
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
  if (MayCreateHere()) {
    KivMutexLock lock(&mutex_);
    EnsureApplication();
  }
  wantEvents();
  resumed_ = true;
}

void VekAudioEffect::setSampleRate(float rate) {
  KivMutexLock lock(&mutex_);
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
  // Nothing while the effect opens, changes program or takes a state: a host may not be ready
  // for it, and nobody made those changes.
  if (!IsChangingItself() && !creating_.load()) setParameterAutomated(index, normalized);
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
  if (MayCreateHere()) {
    KivMutexLock lock(&mutex_);
    EnsureApplication();
  }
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

int32_t VekAudioEffect::getProgram() { return current_program_.load(); }

void VekAudioEffect::setProgram(int32_t program) {
  {
    FlagScope changing(&in_set_program_);
    KivMutexLock lock(&mutex_);
    VekVst* application = GetApplication();
    if (!application || creating_.load()) return;
    KivFpuGuard engine_mode;
    HostCallsHeldOff held_off(this);
    application->SelectProgram(program + 1);
    NoteCurrentProgram();
  }
  UpdateHostDisplay();
}

bool VekAudioEffect::ApplyQueuedProgramChanges() {
  KivReportKeeperScope keep(&reports_);
  KivFpuGuard engine_mode;
  VekVst* application = GetApplication();
  if (!application || !application->HasProgramChangesQueued()) return false;
  application->ApplyProgramChanges();
  NoteCurrentProgram();
  return true;
}

void VekAudioEffect::ApplyMidiProgramChanges() {
  const std::thread::id editor = editor_thread_.load();
  if (editor != std::thread::id() && editor != std::this_thread::get_id()) return;
  {
    KivMutexLock lock(&mutex_);
    if (!ApplyQueuedProgramChanges()) return;
  }
  UpdateHostDisplay();
}

void VekAudioEffect::SetEditorThread(std::thread::id thread) {
  editor_thread_.store(thread);
  // A window about to open waits for a change another thread is applying; a closing one waits
  // for nothing (a host call holding the lock may be waiting for this thread's messages).
  if (thread != std::thread::id()) KivMutexLock wait_for_changes_in_progress(&mutex_);
}

void VekAudioEffect::ApplyMidiProgramChangesForEditor() {
  VekVst* application = GetApplication();
  if (!application || !application->HasProgramChangesQueued() || !mutex_.TryLock()) return;
  bool applied = false;
  try {
    applied = ApplyQueuedProgramChanges();
  } catch (...) {
  }
  mutex_.Unlock();
  if (applied) UpdateHostDisplay();
}

void VekAudioEffect::setProgramName(const char* name) {
  KivMutexLock lock(&mutex_);
  VekVst* application = GetApplication();
  if (SynthDocument* document = application ? application->GetCurrentDocument() : nullptr) {
    // The preset keeps its place in the library; the current program takes the name, so that
    // the host reads back what it named.
    document->RenamePreset(name, false);
  }
}

void VekAudioEffect::getProgramName(char* name) {
  KivMutexLock lock(&mutex_);
  const VekMidiBank* programs = Programs();
  const std::string text =
      programs ? programs->GetProgramName(programs->GetCurrentIndex() + 1) : "Default";
  vst_copy_text(name, text.c_str(), kProgramNameChars);
}

bool VekAudioEffect::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  KivMutexLock lock(&mutex_);
  const VekMidiBank* programs = Programs();
  if (!programs || index < 0 || index >= programs->GetProgramCount()) return false;
  vst_copy_text(text, programs->GetProgramName(index + 1).c_str(), kProgramNameChars);
  return true;
}

int32_t VekAudioEffect::getMidiProgramName(int32_t channel, MidiProgramName* name) {
  KivMutexLock lock(&mutex_);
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
  KivMutexLock lock(&mutex_);
  VekVst* application = GetApplication();
  const VekMidiBank* programs = Programs();
  if (!programs || destination < 0 || destination >= programs->GetProgramCount()) return false;
  KivFpuGuard engine_mode;
  return application->CopyCurrentProgram(destination + 1);
}

// --- State ---

int32_t VekAudioEffect::getChunk(void** data, bool is_preset) {
  KivMutexLock lock(&mutex_);
  VekVst* application = GetApplication();
  if (!application) {
    // Without an application the project's state is the one the host handed over, if any.
    if (kept_chunk_.empty()) return 0;
    *data = kept_chunk_.data();
    return static_cast<int32_t>(kept_chunk_.size());
  }
  KivFpuGuard engine_mode;
  // Written from what the application keeps for its state: the sound plays on meanwhile.
  KivCompressedBuffer& buffer = chunk_buffers_[next_chunk_buffer_];
  if (!application->GetStateChunk(buffer, is_preset)) return 0;
  next_chunk_buffer_ = 1 - next_chunk_buffer_;
  *data = const_cast<uint8_t*>(buffer.PackedData());
  return buffer.PackedSize();
}

int32_t VekAudioEffect::setChunk(void* data, int32_t byte_count, bool is_preset) {
  {
    FlagScope changing(&in_set_chunk_);
    KivFpuGuard engine_mode;
    KivMutexLock lock(&mutex_);
    if (MayCreateHere()) EnsureApplication();
    VekVst* application = GetApplication();
    if (!application) {
      // Kept whole, whatever it holds, until there is an application or the host asks for it.
      if (data && byte_count > 0 && byte_count <= KivCompressedBuffer::kMaxPlainSize) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        try {
          kept_chunk_.assign(bytes, bytes + byte_count);
        } catch (const std::exception&) {
          kept_chunk_.clear();
        }
      }
      return 0;
    }
    HostCallsHeldOff held_off(this);
    // Processing stays suspended while the state is applied; what was sounding fades back in.
    application->SetStateChunk(data, byte_count);
    NoteCurrentProgram();
  }
  UpdateHostDisplay();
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
