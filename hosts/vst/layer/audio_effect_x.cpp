/*
 * Answers the 2.x requests and leaves the rest to the AudioEffect dispatcher, its default case.
 * Text answers go through vst_answer_text() and property records through AnswerRecord(), so an
 * override writes into scratch memory and not into the host's. Key requests are repacked by
 * KeyOf() and go to the editor. The methods from getTimeInfo() on ask the host through callHost(),
 * which gives 0 without a host, so they then report false, null or 0.
 */
#include "hosts/vst/layer/audio_effect_x.h"

#include <cstring>

#include "hosts/vst/layer/aeff_editor.h"
#include "hosts/vst/layer/vst_text.h"

namespace {

// A host's capability question is a short word; longer texts are no capability of ours.
constexpr size_t kCanDoTextSize = 64;

// Pins and parameter properties are filled in a zeroed copy whose texts are then terminated
// inside their fields, and handed over whole.
template <class Record, class Fill>
intptr_t AnswerRecord(void* host_record, Fill fill) {
  if (!host_record) return 0;
  Record scratch;
  // Zeroed first, so fields that fill leaves alone reach the host as 0 and not as leftover stack
  // contents.
  std::memset(&scratch, 0, sizeof scratch);
  // A refusal returns before the copy, and the host's record stays as it was.
  if (!fill(&scratch)) return 0;
  scratch.label[sizeof scratch.label - 1] = '\0';
  scratch.shortLabel[sizeof scratch.shortLabel - 1] = '\0';
  std::memcpy(host_record, &scratch, sizeof scratch);
  return 1;
}

// Character, virtual key and modifier bits arrive apart in three arguments, the modifiers as a
// float. An opt of 3.0 becomes the bits 3, and value is cut to its low eight bits, 257 to 1.
VstKeyCode KeyOf(int32_t index, intptr_t value, float opt) {
  VstKeyCode key{};
  key.character = index;
  key.virt = static_cast<uint8_t>(value);
  key.modifier = static_cast<uint8_t>(opt);
  return key;
}

}  // namespace

AudioEffectX::AudioEffectX(audioMasterCallback host, int32_t program_count, int32_t parameter_count)
    : AudioEffect(host, program_count, parameter_count) {}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt) {
  const bool parameter = index >= 0 && index < getNumParams();
  switch (opcode) {
    case effProcessEvents:
      return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated:
      return parameter && canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: {
      if (!parameter || !ptr) return 0;
      char text[kVstScratchTextSize];
      vst_read_host_text(text, sizeof text, static_cast<const char*>(ptr));
      return string2parameter(index, text) ? 1 : 0;
    }
    case effGetProgramNameIndexed:
      return vst_answer_text(ptr, kVstMaxProgNameLen, [&](char* text) {
        return getProgramNameIndexed(static_cast<int32_t>(value), index, text);
      });
    case effCopyProgram:
      return index >= 0 && index < getNumPrograms() && copyProgram(index) ? 1 : 0;
    case effGetInputProperties:
      return AnswerRecord<VstPinProperties>(
          ptr, [&](VstPinProperties* pin) { return getInputProperties(index, pin); });
    case effGetOutputProperties:
      return AnswerRecord<VstPinProperties>(
          ptr, [&](VstPinProperties* pin) { return getOutputProperties(index, pin); });
    case effGetPlugCategory:
      return getPlugCategory();
    case effSetBlockSizeAndSampleRate:
      // Split into the two base requests, so that each number is checked by itself: a block of 512
      // with a rate of 0 sets the block size and leaves the rate. The setters are virtual, so
      // overrides still run.
      AudioEffect::dispatcher(effSetBlockSize, 0, value, nullptr, 0);
      AudioEffect::dispatcher(effSetSampleRate, 0, 0, nullptr, opt);
      return 0;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return vst_answer_text(ptr, kVstMaxEffectNameLen,
                             [&](char* text) { return getEffectName(text); });
    case effGetVendorString:
      return vst_answer_text(ptr, kVstMaxVendorStrLen,
                             [&](char* text) { return getVendorString(text); });
    case effGetProductString:
      return vst_answer_text(ptr, kVstMaxProductStrLen,
                             [&](char* text) { return getProductString(text); });
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo: {
      if (!ptr) return 0;
      char text[kCanDoTextSize];
      vst_read_host_text(text, sizeof text, static_cast<const char*>(ptr));
      // The number goes back unchanged and not as 1 or 0, because the interface also has -1 for a
      // plain no.
      return canDo(text);
    }
    case effGetTailSize:
      return getGetTailSize();
    case effGetParameterProperties:
      if (!parameter) return 0;
      return AnswerRecord<VstParameterProperties>(ptr, [&](VstParameterProperties* properties) {
        return getParameterProperties(index, properties);
      });
    case effGetVstVersion:
      return getVstVersion();
    case effEditKeyDown:
      // Answers 0 both without an editor and for a key the editor does not use.
      return getEditor() && getEditor()->onKeyDown(KeyOf(index, value, opt)) ? 1 : 0;
    case effEditKeyUp:
      return getEditor() && getEditor()->onKeyUp(KeyOf(index, value, opt)) ? 1 : 0;
    case effSetEditKnobMode:
      return getEditor() && getEditor()->setKnobMode(static_cast<int>(value)) ? 1 : 0;
    case effGetMidiProgramName: {
      if (!ptr) return 0;
      MidiProgramName* host_name = static_cast<MidiProgramName*>(ptr);
      MidiProgramName scratch;
      std::memset(&scratch, 0, sizeof scratch);
      // The record is both question and answer: the program index asked for is carried into the
      // scratch copy before the override runs. An answer of 0 leaves the host's record untouched.
      scratch.thisProgramIndex = host_name->thisProgramIndex;
      const int32_t answer = getMidiProgramName(index, &scratch);
      if (answer == 0) return 0;
      scratch.name[sizeof scratch.name - 1] = '\0';
      std::memcpy(host_name, &scratch, sizeof scratch);
      return answer;
    }
    case effBeginSetProgram:
      return beginSetProgram() ? 1 : 0;
    case effEndSetProgram:
      return endSetProgram() ? 1 : 0;
    case effStartProcess:
      return startProcess();
    case effStopProcess:
      return stopProcess();
    case effGetNumMidiInputChannels:
      return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels:
      return getNumMidiOutputChannels();
    default:
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

VstPlugCategory AudioEffectX::getPlugCategory() {
  return (getAeffect()->flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

VstTimeInfo* AudioEffectX::getTimeInfo(int32_t filter) {
  // The host answers with an address in integer form, which may be null, so callers must test it.
  // The record belongs to the host.
  return reinterpret_cast<VstTimeInfo*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::wantEvents(int32_t filter) {
  return callHost(audioMasterWantMidi, 0, filter) != 0;
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) {
  // Only an answer of exactly 1 counts as sent; null events never reach the host.
  return events && callHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

// Opens an edit of one parameter that endEdit() closes with the same index; changes reported by
// setParameterAutomated() belong between the two.
bool AudioEffectX::beginEdit(int32_t index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(int32_t index) { return callHost(audioMasterEndEdit, index) != 0; }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::sizeWindow(int32_t width, int32_t height) {
  // Width travels as index and height as value.
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

int32_t AudioEffectX::canHostDo(const char* text) {
  return static_cast<int32_t>(callHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)));
}

VstProcessLevel AudioEffectX::getCurrentProcessLevel() {
  return static_cast<VstProcessLevel>(callHost(audioMasterGetCurrentProcessLevel));
}
