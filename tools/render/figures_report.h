#pragma once
// The measured figures of the factory presets as the render tool prints them: a table for
// people, and one line of every figure per preset for the tests.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/render/preset_figures.h"

using NamedFigures = std::pair<std::string, PresetFigures>;

// One row per preset: the phrase's peak, the loud chord's highest peak before the limiter and
// the dense music's loudness (of the rates measured), the note farthest out of tune, the range
// of the notes' balance, and the reference note's attack, decay, brightness (with its class) and
// level swing.
void print_figures_table(std::FILE* out, const std::vector<NamedFigures>& presets);

// "preset<TAB>name<TAB>peak<TAB>-3.21<TAB>...", then per rate "rate<TAB>44100<TAB>chord<TAB>..."
// ending with "notes" and each note's deviation and balance, "60:+0.12:-0.4" or "60:none:+0.1".
void print_figures_line(std::FILE* out, const NamedFigures& preset);
