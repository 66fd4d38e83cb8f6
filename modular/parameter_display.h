#pragma once
// Display texts of parameters: the value with its unit, by the parameter's display kind
// (parameter_display_kind in parameter.h). Numbers are written in the classic "C" locale.

#include <string>

// The text for a parameter at an integer position with a display value; empty for a kind
// outside 0..22.
std::string parameter_display_text(int display_kind, int position, float value);
