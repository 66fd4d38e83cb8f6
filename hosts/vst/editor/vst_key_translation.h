#pragma once
// A key the host hands the editor (VstKeyCode) as the toolkit's key code and modifiers: the named
// keys by their virtual key, the rest by their character. Portable, so the table is checked in
// every build.

#include "hosts/vst/layer/vst_abi.h"
#include "kiv/core/kiv_key_code.h"

struct VstTranslatedKey {
  // 0 for a key the toolkit has no code for.
  KivKeyCode code;
  KivModifiers modifiers;
};

VstTranslatedKey vst_translate_key(const VstKeyCode& key);
