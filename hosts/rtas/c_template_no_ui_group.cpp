/*
 * Describes the plug-in to its RTAS host: the constructor defines maker, product and capabilities,
 * the queries answer ids and channel layouts, and NewProcess makes the object for a chosen type.
 */
#include "hosts/rtas/c_template_no_ui_group.h"

#include <new>

#include "hosts/rtas/c_template_no_ui_process.h"
#include "hosts/rtas/kit/kit_report.h"
#include "hosts/rtas/rtas_configuration.h"

using namespace rtas_configuration;

CTemplateNoUIGroup::CTemplateNoUIGroup() {
  DefineManufacturer(kManufacturerName, kManufacturerId);
  DefineProduct(kProductName, kProductNumber);
  DefineCapabilities(kGroupCapabilities);
}

// Indices 0 and 1 are maker and product, 2 to 4 the layouts that SupportsLayout accepts, so the
// two must change together.
uint32_t CTemplateNoUIGroup::GetIdentifier(int32_t index) {
  switch (index) {
    case 0:
      return kManufacturerId;
    case 1:
      return kProductId;
    case 2:
      return kMonoToMonoId;
    case 3:
      return kMonoToStereoId;
    case 4:
      return kStereoToStereoId;
    default:
      kit_report(kKitReportLogged, "Bad ID request");
      return 0;
  }
}

// Stereo to mono (2, 1) matches no pair and is refused.
bool CTemplateNoUIGroup::SupportsLayout(int32_t inputs, int32_t outputs) {
  return (inputs == 1 && outputs == 1) || (inputs == 1 && outputs == 2) ||
         (inputs == 2 && outputs == 2);
}

int32_t CTemplateNoUIGroup::WantsMidiInput() { return kWantsMidiInput; }

int32_t CTemplateNoUIGroup::GetOutputChannelCount() { return kOutputChannelCount; }

CEffectProcess* CTemplateNoUIGroup::NewProcess(const RtasEffectType& type,
                                               double host_sample_rate) {
  // Null when memory runs out, instead of an exception reaching the caller.
  return new (std::nothrow) CTemplateNoUIProcess(type, host_sample_rate);
}
