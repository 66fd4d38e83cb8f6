#pragma once
// Lyrant's group: the product's identity and its answers to the kit's queries.

#include "hosts/rtas/kit/c_effect_group.h"

class CTemplateNoUIGroup : public CEffectGroup {
 public:
  CTemplateNoUIGroup();

  // 0 manufacturer, 1 product, 2 'rt11', 3 'rt12', 4 'rt22'; any other index is a fault of the
  // caller: reported ("Bad ID request") and answered with 0.
  uint32_t GetIdentifier(int32_t index) override;
  // Exactly (1, 1), (1, 2) and (2, 2).
  bool SupportsLayout(int32_t inputs, int32_t outputs) override;
  int32_t WantsMidiInput() override;
  int32_t GetOutputChannelCount() override;

 protected:
  CEffectProcess* NewProcess(const RtasEffectType& type, double host_sample_rate) override;
};
