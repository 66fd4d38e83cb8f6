#pragma once
// The module type "plus": the sum of N inputs. Header: "<rate> <block size> <N> <instance
// name>". Inputs 1..N; output 1 is their sum, with one anti-denormal noise value added per
// frame. It has no parameters and no state lines.

#include "modular/modular.h"

// The most inputs a plus takes (the instrument uses one per voice).
constexpr int kPlusMaxInputs = 256;

t_module* plus_create(const char* header);
