#include "hosts/vst/vek_audio_effect.h"

#include <strings.h>

#include <cstdio>

#include "hosts/vst/layer/vst_text.h"
#include "kiv/kiv_fpu_guard.h"

VekAudioEffect::VekAudioEffect(audioMasterCallback host, const VekEffectIdentity& identity)
    : AudioEffectX(host, identity.program_count, identity.parameter_count),
      vendor_(identity.vendor),
      product_(identity.product),
      effect_name_(identity.product),
      vendor_version_(identity.vendor_version) {
  setUniqueID(identity.unique_id);
  setNumInputs(kInputCount);
  setNumOutputs(kOutputCount);
  canProcessReplacing();
  programsAreChunks();
  isSynth();
  hasVu(false);
  hasClip(false);
}

intptr_t VekAudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt) {
  KivFpuGuard engine_mode;
  return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
}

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
  return strcasecmp(text, "receiveVstEvents") == 0 || strcasecmp(text, "receiveVstMidiEvent") == 0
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
