#pragma once
// The face the instrument shows a VST 2 host: the effect that declares the product, its
// programs, parameters and outputs, and answers the host's questions about them. Every request
// runs in the engine's floating-point mode whatever mode the host's thread is in.

#include <cstdint>
#include <string>

#include "hosts/vst/layer/audio_effect_x.h"

// What the effect declares to the host.
struct VekEffectIdentity {
  int32_t unique_id;
  int32_t program_count;
  int32_t parameter_count;
  int32_t vendor_version;
  const char* vendor;
  // The product name and version; also the effect's name.
  const char* product;
};

class VekAudioEffect : public AudioEffectX {
 public:
  static constexpr int32_t kInputCount = 0;
  static constexpr int32_t kOutputCount = 2;

  VekAudioEffect(audioMasterCallback host, const VekEffectIdentity& identity);

  intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

  bool getEffectName(char* name) override;
  bool getVendorString(char* text) override;
  bool getProductString(char* text) override;
  int32_t getVendorVersion() override { return vendor_version_; }
  int32_t canDo(const char* text) override;
  bool getInputProperties(int32_t index, VstPinProperties* properties) override;
  bool getOutputProperties(int32_t index, VstPinProperties* properties) override;

 private:
  std::string vendor_;
  std::string product_;
  std::string effect_name_;
  int32_t vendor_version_;
};
