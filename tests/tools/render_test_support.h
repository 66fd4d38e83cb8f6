#pragma once
// What the render tests share: the factory presets of this build's shipped library, read once,
// and the length of the long renders, which the sanitized debug tree shortens (the optimised
// trees and the release render tool render them in full).

#include <gtest/gtest.h>

#include <string>

#include "tools/render/factory_presets.h"

#if defined(NDEBUG)
constexpr double kLongRenderSeconds = 10.0;
#else
constexpr double kLongRenderSeconds = 2.0;
#endif

inline const FactoryPresets& factory_presets() {
  static const FactoryPresets presets = [] {
    FactoryPresets read;
    std::string error;
    EXPECT_TRUE(read_factory_presets(LYRANT_FACTORY_LIBRARY_FILE, &read, &error)) << error;
    return read;
  }();
  return presets;
}

inline std::string factory_preset_text(const std::string& name) {
  const FactoryPreset* preset = factory_presets().Find(name);
  EXPECT_NE(preset, nullptr) << name;
  return preset ? preset->text : std::string();
}
