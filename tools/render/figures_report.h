#pragma once
// The measured figures of the factory presets as the render tool prints them: a table for
// people, and one line of every figure per preset for the tests.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/render/preset_figures.h"

using NamedFigures = std::pair<std::string, PresetFigures>;

// Preset, peak, loudness, attack, decay and brightness (with its class), one row per preset.
void print_figures_table(std::FILE* out, const std::vector<NamedFigures>& presets);

// "preset<TAB>name<TAB>peak<TAB>-3.21<TAB>loudness<TAB>..." (render_command.h).
void print_figures_line(std::FILE* out, const NamedFigures& preset);
