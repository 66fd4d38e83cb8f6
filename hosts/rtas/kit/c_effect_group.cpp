/*
 * Answers the host's questions about a plug-in from a fixed table of three channel layouts.
 * CountEffectTypes and GetEffectType walk that table in the same order and skip the layouts
 * SupportsLayout refuses, so the product's answers must stay the same between the two calls for an
 * index to keep its meaning. CreateProcess uses both to find a type by its identifier, then lets
 * NewProcess make the instance.
 */
#include "hosts/rtas/kit/c_effect_group.h"

#include <memory>
#include <new>

#include "hosts/rtas/kit/fx_shared.h"

namespace {

// The layouts the kit knows, in the order of their identifiers.
struct KitLayout {
  int32_t inputs;
  int32_t outputs;
  int32_t identifier_index;
};
constexpr KitLayout kKitLayouts[] = {{1, 1, 2}, {1, 2, 3}, {2, 2, 4}};
constexpr int32_t kProductIdentifierIndex = 1;

}  // namespace

CEffectGroup::CEffectGroup() = default;

CEffectGroup::~CEffectGroup() = default;

// The pointer leads into the group's own string, so it holds only until the name is defined again
// or the group is destroyed.
const char* CEffectGroup::GetManufacturerName() const { return manufacturer_name_.c_str(); }

uint32_t CEffectGroup::GetManufacturerID() const { return manufacturer_id_; }

const char* CEffectGroup::GetProductName() const { return product_name_.c_str(); }

int32_t CEffectGroup::GetProductNumber() const { return product_number_; }

int32_t CEffectGroup::GetCapabilities() const { return capabilities_; }

void CEffectGroup::DefineManufacturer(const char* name, uint32_t id) {
  manufacturer_name_ = name;
  manufacturer_id_ = id;
}

void CEffectGroup::DefineProduct(const char* name, int32_t number) {
  product_name_ = name;
  product_number_ = number;
}

void CEffectGroup::DefineCapabilities(int32_t capabilities) { capabilities_ = capabilities; }

int32_t CEffectGroup::CountEffectTypes() {
  int32_t count = 0;
  for (const KitLayout& layout : kKitLayouts) {
    if (SupportsLayout(layout.inputs, layout.outputs)) ++count;
  }
  return count;
}

bool CEffectGroup::GetEffectType(int32_t index, RtasEffectType* type) {
  if (index < 0) return false;
  for (const KitLayout& layout : kKitLayouts) {
    if (!SupportsLayout(layout.inputs, layout.outputs)) continue;
    // Counts down over supported layouts only: if just 1 to 2 and 2 to 2 are supported, index 1
    // passes the first (leaving 0) and stops at the second.
    if (index-- > 0) continue;
    *type = RtasEffectType{GetIdentifier(layout.identifier_index),
                           GetIdentifier(kProductIdentifierIndex), layout.inputs, layout.outputs};
    return true;
  }
  return false;
}

CEffectProcess* CEffectGroup::CreateProcess(uint32_t type_id, double host_sample_rate) {
  const int32_t count = CountEffectTypes();
  for (int32_t index = 0; index < count; ++index) {
    RtasEffectType type{};
    if (!GetEffectType(index, &type) || type.type_id != type_id) continue;
    try {
      std::unique_ptr<CEffectProcess> process(NewProcess(type, host_sample_rate));
      // A process that did not finish its construction is deleted here by the unique_ptr; release
      // hands a finished one to the caller.
      return process && process->IsInitialized() ? process.release() : nullptr;
    } catch (...) {
      return nullptr;  // out of memory: no instance, and nothing escapes into the host
    }
  }
  return nullptr;
}

FxShared* CEffectGroup::GetShared() { return &fx_shared(); }
