// The recording effect as a plug-in file (recording_effect.h).

#include "tests/hosts/rtas/recording_effect.h"

#include <new>

#include "hosts/vst/layer/vst_abi.h"

#if defined(_WIN32)
#define RECORDING_EXPORT extern "C" __declspec(dllexport)
#else
#define RECORDING_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if defined(RECORDING_ENTRY_MAIN)
#define RECORDING_ENTRY_NAME "main"
#elif defined(RECORDING_ENTRY_VST)
#define RECORDING_ENTRY_NAME "VSTPluginMain"
#else
#define RECORDING_ENTRY_NAME "Main"
#endif

namespace {

// Events past the 256th of one list are dropped from playback, though the log still carries the
// list's full count.
constexpr int kMaxPending = 256;

// One instance. The entry point creates it, effect.object points back to it, and effClose deletes
// it, which frees the AEffect the host holds as well.
struct Recorder {
  AEffect effect;
  audioMasterCallback host;
  bool on;
  int32_t block_size;
  float gate;
  int32_t frames_rendered;
  VstMidiEvent pending[kMaxPending];
  int pending_count;
};

// Shared by every instance in the loaded file, so entries outlive the instance that made them.
RecordingLog g_log;

void Record(const RecordedCall& call) {
  // The atomic add gives each caller its own slot, so two threads never write the same entry. The
  // count keeps rising past kCapacity, so a reader must clamp it before indexing calls.
  const int32_t at = g_log.count.fetch_add(1);
  if (at < RecordingLog::kCapacity) g_log.calls[at] = call;
}

Recorder* RecorderOf(AEffect* effect) { return static_cast<Recorder*>(effect->object); }

void TakeEvents(Recorder* recorder, const VstEvents* list) {
  VstEvent* const* slots = vst_event_slots(list);
  // A new list replaces whatever was pending; it does not add to it.
  recorder->pending_count = 0;
  for (int32_t i = 0; i < list->numEvents && recorder->pending_count < kMaxPending; ++i) {
    if (slots[i] && slots[i]->type == kVstMidiType) {
      recorder->pending[recorder->pending_count++] = *reinterpret_cast<VstMidiEvent*>(slots[i]);
    }
  }
  Record({effProcessEvents, 0, 0, 0, list->numEvents,
          list->numEvents > 0 ? slots[0]->deltaFrames : -1});
}

intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                  float opt) {
  Recorder* recorder = RecorderOf(effect);
  // Event lists are logged by TakeEvents with their count and first frame, so they return before
  // the general record below. A null list is neither logged nor allowed to clear the pending
  // events.
  if (opcode == effProcessEvents) {
    if (ptr) TakeEvents(recorder, static_cast<const VstEvents*>(ptr));
    return 1;
  }
  // Logged before the switch acts, so effClose is written down while the request is still being
  // handled.
  Record({opcode, index, static_cast<int64_t>(value), opt, 0, 0});
  switch (opcode) {
    case effSetBlockSize:
      recorder->block_size = static_cast<int32_t>(value);
      return 0;
    case effMainsChanged:
      recorder->on = value != 0;
      if (recorder->on) recorder->host(effect, audioMasterWantMidi, 0, 1, nullptr, 0);
      return 0;
    case effClose:
      delete recorder;
      return 1;
    default:
      return 0;
  }
}

void ProcessReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames) {
  Recorder* recorder = RecorderOf(effect);
  Record({kRecordedProcess, 0, frames, 0, 0, 0});
  const bool realtime = recorder->host(effect, audioMasterGetCurrentProcessLevel, 0, 0, nullptr,
                                       0) == kVstProcessLevelRealtime;
  // A call adds at most one fault, however many of the three conditions fail: switched off, longer
  // than the block size, or the host not reporting the realtime process level.
  if (!recorder->on || frames > recorder->block_size || !realtime) g_log.faults.fetch_add(1);
  // Events come in order of their frames, as a host sends them.
  int next = 0;
  for (int32_t i = 0; i < frames; ++i) {
    // Events due at or before frame i are applied before its sample is written, so a note-on at
    // frame 10 with velocity 127 makes output 0 rise by 1.0 from frame 10 on. A note-on with
    // velocity 0 counts as a note-off.
    for (; next < recorder->pending_count && recorder->pending[next].deltaFrames <= i; ++next) {
      const VstMidiEvent& event = recorder->pending[next];
      const int status = static_cast<uint8_t>(event.midiData[0]) & 0xF0;
      const int velocity = static_cast<uint8_t>(event.midiData[2]);
      if (status == 0x90 && velocity > 0) recorder->gate = velocity / 127.0f;
      if (status == 0x80 || (status == 0x90 && velocity == 0)) recorder->gate = 0;
    }
    outputs[0][i] = inputs[0][i] + inputs[1][i] + recorder->gate;
    // Neither switching off nor a new block size resets this counter, so it runs on across blocks
    // and changes.
    outputs[1][i] = static_cast<float>(recorder->frames_rendered++);
  }
  // Events at frames beyond this block are discarded here, not carried into the next one.
  recorder->pending_count = 0;
}

void SetParameter(AEffect*, int32_t, float) {}
float GetParameter(AEffect*, int32_t) { return 0; }

#if defined(RECORDING_WRONG_MAGIC)
// A host never closes a record it refused: it is never allocated.
Recorder g_refused;
#endif

}  // namespace

RECORDING_EXPORT RecordingLog* recording_effect_log() { return &g_log; }

// The assembler name is attached to a declaration ahead of the definition, so the C++ code can use
// one function name while the file exports the variant's.
RECORDING_EXPORT AEffect* RecordingMain(audioMasterCallback host) __asm__(RECORDING_ENTRY_NAME);

AEffect* RecordingMain(audioMasterCallback host) {
  // This comes before the record, so a refused call leaves no entry in the log.
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  Record({kRecordedEntry, 0, 0, 0, 0, 0});
#if defined(RECORDING_WRONG_MAGIC)
  Recorder* recorder = &g_refused;
#else
  // The empty braces zero every field: the effect starts switched off, with block size 0 and no
  // gate.
  Recorder* recorder = new (std::nothrow) Recorder{};
  if (!recorder) return nullptr;
#endif
  AEffect& effect = recorder->effect;
#if defined(RECORDING_WRONG_MAGIC)
  effect.magic = vst_four_chars('V', 's', 't', 'X');
#else
  effect.magic = kEffectMagic;
#endif
  effect.dispatcher = &Dispatch;
  effect.setParameter = &SetParameter;
  effect.getParameter = &GetParameter;
  effect.processReplacing = &ProcessReplacing;
  effect.numInputs = 2;
  effect.numOutputs = 2;
  effect.flags = effFlagsCanReplacing | effFlagsIsSynth;
  // RecorderOf reads this pointer on each dispatch and processing call, so it must be set before
  // the host gets the record.
  effect.object = recorder;
  recorder->host = host;
  return &effect;
}
