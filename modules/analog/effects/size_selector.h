#pragma once
// The room-size selector of the reverberator and the soundboard. A selector value v moves the
// size parameter (0..1) to position v x 32 + 16 (16, 48, 80, 112, then 127); the size ratio of
// the network changes when the size enters one of the closed intervals [k/4, (k + 1)/4] from
// outside it. The size is taken as position / 127, exact at the ends of the range whatever the
// rounding mode.

#include "modular/parameter_t.h"

// Moves the size; returns the first interval (0..interval_count - 1) that the size entered, or
// -1 when it entered none.
int size_selector_apply(LinearFloatParameter* size, float selector, int interval_count);

// The interval the size lies in for reports: 0 below 0.25, 1 below 0.5 and so on, at most
// interval_count - 1.
int size_selector_interval(const LinearFloatParameter& size, int interval_count);
