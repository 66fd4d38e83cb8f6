#pragma once
// The seeds of the plug-in forms' synths: fixed, so that a project renders the same samples
// whenever its state comes back, and apart for each instance of the process, so that layered
// instances do not play the same noise. The first instance of a process always has the same one.

#include <cstdint>

// The seed of the next instance (any thread).
uint32_t vek_next_instance_seed();
