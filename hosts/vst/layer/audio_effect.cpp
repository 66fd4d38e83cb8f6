/*
 * Puts a C++ effect object behind the table of plain functions a host calls. The constructor fills
 * the record with those functions, which find the object again through the record. Parameter and
 * single-precision audio calls are checked and go straight to a virtual method; other requests
 * pass through dispatcher(), which picks the method by opcode. Calls the other way go through
 * callHost(), which names the effect by the same record. The record's counts are shared state:
 * they bound the indexes accepted and the outputs silenced.
 */
#include "hosts/vst/layer/audio_effect.h"

#include <cmath>
#include <cstring>

#include "hosts/vst/layer/aeff_editor.h"
#include "hosts/vst/layer/vst_effect_record.h"
#include "hosts/vst/layer/vst_text.h"

namespace {

// The record's entries: each finds the effect behind the record and answers 0 (or nothing)
// when there is none. Nothing thrown inside may reach the host, which was not compiled to
// expect it: a request that throws answers 0, a block that throws is silence.

AudioEffect* EffectOf(AEffect* record) {
  return record ? AudioEffect::FromRecord(record) : nullptr;
}

template <class Sample>
void Silence(const AEffect* record, Sample** outputs, int32_t frames) {
  // numOutputs decides how many pointers are read, so it must match the array the host passes. For
  // 512 frames each channel clears 2048 bytes as float and 4096 as double.
  for (int32_t channel = 0; channel < record->numOutputs; ++channel) {
    if (outputs[channel]) std::memset(outputs[channel], 0, sizeof(Sample) * frames);
  }
}

intptr_t DispatchEntry(AEffect* record, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                       float opt) {
  AudioEffect* effect = EffectOf(record);
  if (!effect) return 0;
  // Closing is split from the other requests because the object is deleted here, once dispatcher()
  // has returned and is no longer running on it. A close() that throws is still followed by the
  // delete.
  if (opcode == effClose) {
    try {
      effect->dispatcher(effClose, index, value, ptr, opt);
    } catch (...) {
    }
    delete effect;
    return 1;
  }
  try {
    return effect->dispatcher(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

void ProcessEntry(AEffect* record, float** inputs, float** outputs, int32_t frames) {
  AudioEffect* effect = EffectOf(record);
  if (!effect || !outputs || frames <= 0) return;
  try {
    // A throw leaves the outputs as they are: this form adds to sound already there, which
    // clearing would wipe out.
    effect->process(inputs, outputs, frames);
  } catch (...) {
  }
}

void ProcessReplacingEntry(AEffect* record, float** inputs, float** outputs, int32_t frames) {
  AudioEffect* effect = EffectOf(record);
  if (!effect || !outputs || frames <= 0) return;
  try {
    effect->processReplacing(inputs, outputs, frames);
  } catch (...) {
    Silence(record, outputs, frames);
  }
}

// The effects here render single precision only and do not set the flag that offers double
// precision; a host that calls anyway hears silence rather than a crash.
void ProcessDoubleEntry(AEffect* record, double** inputs, double** outputs, int32_t frames) {
  if (record && outputs && frames > 0) Silence(record, outputs, frames);
}

bool IsParameterIndex(AudioEffect* effect, int32_t index) {
  return index >= 0 && index < effect->getNumParams();
}

void SetParameterEntry(AEffect* record, int32_t index, float value) {
  AudioEffect* effect = EffectOf(record);
  // Infinities and NaN are refused, not clamped: fmax() ignores a NaN operand, so NaN would
  // otherwise arrive as 0. Finite values are pulled into range, 1.5 to 1 and -0.2 to 0.
  if (!effect || !IsParameterIndex(effect, index) || !std::isfinite(value)) return;
  try {
    effect->setParameter(index, std::fmin(std::fmax(value, 0.0f), 1.0f));
  } catch (...) {
  }
}

float GetParameterEntry(AEffect* record, int32_t index) {
  AudioEffect* effect = EffectOf(record);
  if (!effect || !IsParameterIndex(effect, index)) return 0;
  try {
    return effect->getParameter(index);
  } catch (...) {
    return 0;
  }
}

}  // namespace

AudioEffect::AudioEffect(audioMasterCallback host, int32_t program_count, int32_t parameter_count)
    : host_(host), record_(vst_acquire_effect_record()) {
  record_->dispatcher = DispatchEntry;
  record_->process = ProcessEntry;
  record_->setParameter = SetParameterEntry;
  record_->getParameter = GetParameterEntry;
  record_->processReplacing = ProcessReplacingEntry;
  record_->processDoubleReplacing = ProcessDoubleEntry;
  record_->numPrograms = program_count > 0 ? program_count : 0;
  record_->numParams = parameter_count > 0 ? parameter_count : 0;
  record_->numInputs = 1;
  record_->numOutputs = 2;
  record_->ioRatio = 1.0f;
  record_->version = 1;
  vst_set_record_object(record_, this);
}

AudioEffect::~AudioEffect() {
  vst_retire_effect_record(record_);
  // Derived destructors have run by now, so the editor's destructor must not call back into their
  // part of the effect.
  delete editor_;
}

AudioEffect* AudioEffect::FromRecord(AEffect* record) {
  // Reads the record at once, so null has to be caught before, as EffectOf() does.
  if (record->magic != kEffectMagic) return nullptr;
  return static_cast<AudioEffect*>(vst_record_object(record));
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt) {
  const bool parameter = index >= 0 && index < getNumParams();
  switch (opcode) {
    case effOpen:
      open();
      return 0;
    case effClose:
      close();
      return 0;
    case effSetProgram:
      // The program number comes in value, not in index; one out of range leaves the current
      // program.
      if (value >= 0 && value < getNumPrograms()) setProgram(static_cast<int32_t>(value));
      return 0;
    case effGetProgram:
      return getProgram();
    case effSetProgramName: {
      if (!ptr) return 0;
      char name[kVstMaxProgNameLen + 1];
      vst_read_host_text(name, sizeof name, static_cast<const char*>(ptr));
      setProgramName(name);
      return 0;
    }
    case effGetProgramName:
      return vst_answer_text(ptr, kVstMaxProgNameLen, [&](char* text) {
        getProgramName(text);
        return true;
      });
    case effGetParamLabel:
      if (!parameter) return 0;
      return vst_answer_text(ptr, kVstMaxParamStrLen, [&](char* text) {
        getParameterLabel(index, text);
        return true;
      });
    case effGetParamDisplay:
      if (!parameter) return 0;
      return vst_answer_text(ptr, kVstMaxParamStrLen, [&](char* text) {
        getParameterDisplay(index, text);
        return true;
      });
    case effGetParamName:
      if (!parameter) return 0;
      return vst_answer_text(ptr, kVstMaxParamStrLen, [&](char* text) {
        getParameterName(index, text);
        return true;
      });
    case effSetSampleRate:
      if (std::isfinite(opt) && opt > 0) setSampleRate(opt);
      return 0;
    case effSetBlockSize:
      // Bounded before the cast: where intptr_t has 64 bits, 4294967808 would otherwise be cut to
      // 512 and look valid.
      if (value > 0 && value <= INT32_MAX) setBlockSize(static_cast<int32_t>(value));
      return 0;
    case effMainsChanged:
      if (value) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effEditGetRect: {
      if (!ptr || !editor_) return 0;
      ERect** rect = static_cast<ERect**>(ptr);
      *rect = nullptr;
      // A true answer counts only with a rectangle set, so the host never gets 1 together with a
      // null pointer.
      return editor_->getRect(rect) && *rect ? 1 : 0;
    }
    case effEditOpen:
      return editor_ && editor_->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editor_) editor_->close();
      return 0;
    case effEditIdle:
      if (editor_) editor_->idle();
      return 0;
    case effIdentify:
      return vst_four_chars('N', 'v', 'E', 'f');
    case effGetChunk: {
      if (!ptr) return 0;
      void** data = static_cast<void**>(ptr);
      *data = nullptr;
      const int32_t size = getChunk(data, index != 0);
      // Size and block have to agree: a size without a block, or a block without a size, is
      // answered as none, with the host's pointer cleared.
      if (size <= 0 || !*data) {
        *data = nullptr;
        return 0;
      }
      return size;
    }
    case effSetChunk:
      if (!ptr || value <= 0 || value > INT32_MAX) return 0;
      return setChunk(ptr, static_cast<int32_t>(value), index != 0);
    default:
      return 0;
  }
}

void AudioEffect::setUniqueID(int32_t id) { record_->uniqueID = id; }
void AudioEffect::setNumInputs(int32_t count) { record_->numInputs = count > 0 ? count : 0; }
void AudioEffect::setNumOutputs(int32_t count) { record_->numOutputs = count > 0 ? count : 0; }
void AudioEffect::setInitialDelay(int32_t frames) {
  record_->initialDelay = frames > 0 ? frames : 0;
}

void AudioEffect::setEditor(AEffEditor* editor) {
  // Setting the same editor again must not delete it. The flag below follows the pointer, so null
  // also withdraws the editor from the host's view.
  if (editor_ != editor) delete editor_;
  editor_ = editor;
  SetFlag(effFlagsHasEditor, editor != nullptr);
}

void AudioEffect::SetFlag(int32_t flag, bool state) {
  if (state) {
    record_->flags |= flag;
  } else {
    record_->flags &= ~flag;
  }
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt) {
  return host_ ? host_(record_, opcode, index, value, ptr, opt) : 0;
}

int32_t AudioEffect::getMasterVersion() {
  return static_cast<int32_t>(callHost(audioMasterVersion));
}

void AudioEffect::setParameterAutomated(int32_t index, float value) {
  // The effect takes the value before the host hears of it, so a host that asks back reads the new
  // one. SetParameterEntry() is not on this path, so the caller must supply a valid index and a
  // value from 0 to 1.
  setParameter(index, value);
  callHost(audioMasterAutomate, index, 0, nullptr, value);
}

void AudioEffect::masterIdle() { callHost(audioMasterIdle); }
