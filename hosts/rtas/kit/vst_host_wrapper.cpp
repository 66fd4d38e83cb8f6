/*
 * Runs a VST effect loaded from the plug-in's folder. Load calls the module's entry point, checks
 * the record it answers, ties that record to the wrapper and opens the effect. The caller then
 * sets rate and block size, switches the effect on, and for each stretch of frames sends the
 * events before processing the audio. Calls from the effect arrive at HostCallback, which finds
 * the wrapper again and answers from the values the setters stored.
 */
#include "hosts/rtas/kit/vst_host_wrapper.h"

#include <algorithm>
#include <cstring>

namespace {

// The wrapper whose effect is being made on this thread: the effect may call its host before the
// entry point has answered, when its record cannot lead to the wrapper yet. (Only read then: the
// render thread never touches it, so its storage is never made there.)
thread_local VstHostWrapper* t_creating = nullptr;

const char* const kHostCapabilities[] = {"sendVstEvents", "sendVstMidiEvent"};

}  // namespace

// Room for the largest event list is made here, so SendEvents itself allocates nothing during a
// render call.
VstHostWrapper::VstHostWrapper()
    : midi_events_(kMaxEvents), event_list_(2 + kMaxEvents, 0) {}

VstHostWrapper::~VstHostWrapper() { Unload(); }

bool VstHostWrapper::Load(const char* file_name) {
  Unload();
  std::filesystem::path folder;
  if (!kit_plugin_folder(&folder)) return false;
  module_ = kit_load_module(folder / file_name);
  if (!module_) return false;
  void* entry = kit_module_export(module_, "main");
  if (!entry) entry = kit_module_export(module_, "Main");
  AEffect* effect = nullptr;
  if (entry) {
    t_creating = this;
    effect = reinterpret_cast<VstPluginEntryProc>(entry)(&VstHostWrapper::HostCallback);
    t_creating = nullptr;
  }
  // A record without the magic is nothing we may call into, not even to close it.
  if (!effect || effect->magic != kEffectMagic) {
    Unload();
    return false;
  }
  if (!IsDrivable(effect)) {
    // effect_ is not set yet, so the close goes straight to the record's dispatcher, and the
    // Unload that follows only frees the module.
    if (effect->dispatcher) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0);
    Unload();
    return false;
  }
  effect_ = effect;
  // The link must be in place before effOpen: t_creating is null again, so a callback made while
  // opening finds the wrapper only through the record.
  effect_->resvd1 = reinterpret_cast<intptr_t>(this);
  Dispatch(effOpen);
  return true;
}

// An effect passes only if it can replace its output buffers and has at least one output; having
// no inputs is fine, as with an instrument.
bool VstHostWrapper::IsDrivable(const AEffect* effect) {
  return effect->dispatcher && effect->processReplacing &&
         (effect->flags & effFlagsCanReplacing) && effect->numInputs >= 0 &&
         effect->numInputs <= kMaxChannels && effect->numOutputs >= 1 &&
         effect->numOutputs <= kMaxChannels;
}

// The effect is closed before its module is freed, since its code lives there. Both members end up
// null, so a second call does nothing.
void VstHostWrapper::Unload() {
  if (effect_) {
    Dispatch(effClose);  // the effect frees itself
    effect_ = nullptr;
  }
  kit_free_module(module_);
  module_ = nullptr;
}

int32_t VstHostWrapper::GetInputCount() const { return effect_ ? effect_->numInputs : 0; }

int32_t VstHostWrapper::GetOutputCount() const { return effect_ ? effect_->numOutputs : 0; }

void VstHostWrapper::SetSampleRate(double rate) {
  // Stored before the dispatch, so an effect that asks for the rate while handling the change
  // already gets the new one.
  sample_rate_.store(static_cast<float>(rate));
  Dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
}

void VstHostWrapper::SetBlockSize(int32_t frames) {
  block_size_.store(frames);
  Dispatch(effSetBlockSize, 0, frames);
}

void VstHostWrapper::MainsChanged(bool on) { Dispatch(effMainsChanged, 0, on ? 1 : 0); }

void VstHostWrapper::SendEvents(const KitMidiEvent* events, int count, int32_t shift,
                                int32_t frames) {
  if (!effect_ || count <= 0 || frames <= 0) return;
  // Events beyond the room set aside are dropped.
  if (count > kMaxEvents) count = kMaxEvents;
  VstEvents* list = reinterpret_cast<VstEvents*>(event_list_.data());
  list->numEvents = count;
  list->reserved = 0;
  VstEvent** slots = vst_event_slots(list);
  for (int i = 0; i < count; ++i) {
    VstMidiEvent& midi = midi_events_[i];
    std::memset(&midi, 0, sizeof midi);
    midi.type = kVstMidiType;
    midi.byteSize = sizeof midi;
    // Offsets count from the start of the render call, the effect's from the start of the slice.
    // With shift 512 and 512 frames, offset 700 becomes 188, 100 is raised to 0 and 1500 is
    // lowered to 511. The 64-bit difference cannot overflow.
    const int64_t delta = static_cast<int64_t>(events[i].offset) - shift;
    midi.deltaFrames = static_cast<int32_t>(std::clamp<int64_t>(delta, 0, frames - 1));
    midi.midiData[0] = static_cast<char>(events[i].status);
    midi.midiData[1] = static_cast<char>(events[i].data1);
    midi.midiData[2] = static_cast<char>(events[i].data2);
    slots[i] = reinterpret_cast<VstEvent*>(&midi);
  }
  RenderingScope rendering(this);
  Dispatch(effProcessEvents, 0, 0, list);
}

void VstHostWrapper::ProcessReplacing(float** inputs, float** outputs, int32_t frames) {
  if (!effect_ || frames <= 0) return;
  RenderingScope rendering(this);
  effect_->processReplacing(effect_, inputs, outputs, frames);
}

// Without a loaded effect this answers 0 and calls nothing, so the setters and MainsChanged can be
// used before Load; the rate and block size are still stored, but are not sent again by Load.
intptr_t VstHostWrapper::Dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
  return effect_ ? effect_->dispatcher(effect_, opcode, index, value, ptr, opt) : 0;
}

intptr_t VstHostWrapper::HostCallback(AEffect* effect, int32_t opcode, int32_t index,
                                      intptr_t value, void* ptr, float opt) {
  VstHostWrapper* host =
      effect && effect->resvd1 ? reinterpret_cast<VstHostWrapper*>(effect->resvd1) : t_creating;
  // With no wrapper to ask, only the version question gets a real answer.
  if (!host) return opcode == audioMasterVersion ? kVstVersion : 0;
  return host->Answer(opcode, ptr);
}

intptr_t VstHostWrapper::Answer(int32_t opcode, void* ptr) {
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterWantMidi:
      return 1;
    case audioMasterGetSampleRate:
      return static_cast<intptr_t>(sample_rate_.load());
    case audioMasterGetBlockSize:
      return block_size_.load();
    case audioMasterGetCurrentProcessLevel:
      // The answer depends on which thread asks: only the one recorded as rendering is told it is
      // in real time, even while a render call runs elsewhere.
      return rendering_thread_.load() == kit_current_thread() ? kVstProcessLevelRealtime
                                                               : kVstProcessLevelUser;
    case audioMasterCanDo:
      if (!ptr) return 0;
      for (const char* capability : kHostCapabilities) {
        if (std::strcmp(static_cast<const char*>(ptr), capability) == 0) return 1;
      }
      return 0;
    default:
      // No transport (audioMasterGetTime answers none), no automation, no window.
      return 0;
  }
}
