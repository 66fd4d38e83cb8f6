#pragma once
// The product's identity in the process-wide settings object: the application name (which also
// names the user's library file) and the registry key. Each host form's settings class mixes
// this section in and runs InitIdentity once, when it is built.

#include <string>

#include "kiv/services/kiv_registry.h"

// Fixed for good: they name the user's library file and the registry key of every installation.
extern const char* const kVekApplicationName;  // "Lyrant"
extern const char* const kVekProductKey;       // "LyrantZR3"
extern const char* const kVekVersionKey;       // "1.0"
extern const char* const kVekProductDisplayName;  // "Lyrant ZR-3"

class PrepatchedRegistry : public virtual KivRegistry {
 public:
  // Hands the identity to the settings object and, when that worked, makes the default
  // instrument 1 and the export of sub-items the default. True when all three succeeded.
  bool InitIdentity();

 protected:
  // The same under another name and key (tests keep their settings apart this way).
  bool InitIdentity(const std::string& application_name, const std::string& product_key);
};
