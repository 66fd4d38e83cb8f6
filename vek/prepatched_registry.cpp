/*
 * Supplies the identity constants and passes them to the settings object's initialisation, one
 * overload forwarding to the other.
 */
#include "vek/prepatched_registry.h"

#include "vek/vek_registry.h"

const char* const kVekApplicationName = "Lyrant";
const char* const kVekProductKey = "LyrantZR3";
const char* const kVekVersionKey = "1.0";
const char* const kVekProductDisplayName = "Lyrant ZR-3";

bool PrepatchedRegistry::InitIdentity() {
  return InitIdentity(kVekApplicationName, kVekProductKey);
}

bool PrepatchedRegistry::InitIdentity(const std::string& application_name,
                                      const std::string& product_key) {
  // The chain stops at the first failure, so neither default is set on settings that did not
  // initialise.
  return Init(application_name, product_key, kVekVersionKey, "", "", ".lxf",
              "lyrant-exchange-file") &&
         VekRegistry::SetDefaultInstrument(1) && VekRegistry::SetExportSubItems(true);
}
