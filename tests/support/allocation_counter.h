#pragma once
// Counts the calls of the global operator new in the test program that links
// allocation_counter.cpp (which replaces it), so a test can check that a piece of code
// allocates nothing.

#include <cstddef>

// Calls of operator new (every form) since the program started, on every thread.
size_t allocation_count();
