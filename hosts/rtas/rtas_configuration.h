#pragma once
// The product's configuration: what the RTAS side knows of Lyrant, and the VST build it runs.

#include <cstdint>

#include "hosts/rtas/kit/four_char_code.h"

namespace rtas_configuration {

constexpr char kManufacturerName[] = "KIV";
constexpr uint32_t kManufacturerId = rtas_identifier("KIV ");
constexpr char kProductName[] = "Lyrant ZR-3";
constexpr uint32_t kProductId = rtas_identifier("LyRd");
constexpr int32_t kProductNumber = 1;
constexpr int32_t kGroupCapabilities = 14;

// The effect types, one per channel layout.
constexpr uint32_t kMonoToMonoId = rtas_identifier("rt11");
constexpr uint32_t kMonoToStereoId = rtas_identifier("rt12");
constexpr uint32_t kStereoToStereoId = rtas_identifier("rt22");

constexpr int32_t kWantsMidiInput = 1;
constexpr int32_t kOutputChannelCount = 2;

// The VST build, loaded from the folder of the RTAS plug-in file.
constexpr char kVstFileName[] = "LyrantSupportRtas.DLL";

}  // namespace rtas_configuration
