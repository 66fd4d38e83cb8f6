#pragma once
// Numbers in module state text, always in the classic "C" locale whatever the process's locale.

#include <string>

// General notation with at most six significant digits (as printf's %g).
std::string parameter_value_text(float value);

// Reads a number as atof does: leading white space, an optional sign, decimal or hexadecimal
// digits with an exponent, "inf" and "nan", anything after the number ignored. A text without a
// number reads as 0. Returns false (and leaves *value alone) for a number that is not finite.
bool parameter_parse_number(const std::string& text, double* value);

// Number formatting for display texts.
std::string format_fixed(double value, int decimals);
std::string format_general(double value, int significant_digits);
