#pragma once
// The plug-in as the host first sees it: the group of its effect types. The plug-in file's
// factory (NewPlugIn) answers one; the host's side reads its identity and the product's
// answers, lists its effect types and makes an instance of one of them. A product derives its
// group from this base, defines its identity in its constructor and answers the queries.
//
// Everything the host's side calls is virtual, so it needs no more of the plug-in file than
// this header and the factory.

#include <cstdint>
#include <string>

#include "hosts/rtas/kit/c_effect_process.h"

class FxShared;

class CEffectGroup {
 public:
  virtual ~CEffectGroup();
  CEffectGroup(const CEffectGroup&) = delete;
  CEffectGroup& operator=(const CEffectGroup&) = delete;

  // The identity the product defined.
  virtual const char* GetManufacturerName() const;
  virtual uint32_t GetManufacturerID() const;
  virtual const char* GetProductName() const;
  virtual int32_t GetProductNumber() const;
  virtual int32_t GetCapabilities() const;

  // The product's answers. Identifiers are four-character codes in memory order
  // (four_char_code.h): 0 the manufacturer, 1 the product, 2 to 4 the effect types of the
  // layouts mono to mono, mono to stereo and stereo to stereo.
  virtual uint32_t GetIdentifier(int32_t index) = 0;
  virtual bool SupportsLayout(int32_t inputs, int32_t outputs) = 0;
  virtual int32_t WantsMidiInput() = 0;
  virtual int32_t GetOutputChannelCount() = 0;

  // The effect types: one for each of those three layouts that the product supports, with the
  // layout's identifier and the product's.
  virtual int32_t CountEffectTypes();
  virtual bool GetEffectType(int32_t index, RtasEffectType* type);

  // A new instance of an effect type at the host's rate (0 when the host has not told it yet).
  // Null when the type is not one of the group's, or when the instance could not be made (the
  // kit has reported why). The caller deletes the instance.
  virtual CEffectProcess* CreateProcess(uint32_t type_id, double host_sample_rate);

  // What the kit shares with the host's side: the host tells its buffer size there.
  virtual FxShared* GetShared();

 protected:
  CEffectGroup();
  void DefineManufacturer(const char* name, uint32_t id);
  void DefineProduct(const char* name, int32_t number);
  void DefineCapabilities(int32_t capabilities);

  // The product's process for one instance.
  virtual CEffectProcess* NewProcess(const RtasEffectType& type, double host_sample_rate) = 0;

 private:
  std::string manufacturer_name_;
  uint32_t manufacturer_id_ = 0;
  std::string product_name_;
  int32_t product_number_ = 0;
  int32_t capabilities_ = 0;
};
