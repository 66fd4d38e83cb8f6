#pragma once
// The engine's C allocations: module records, slots and nets, sample buffers, io tables,
// parameter and clone nodes, the indirection tables, MIDI links and channel states. Callers free
// with std::free, and report and fail cleanly on null; tests make one allocation fail to check
// that every such path leaves nothing half-built.

#include <cstddef>

void* engine_calloc(size_t count, size_t size);
void* engine_malloc(size_t size);

// For tests, on the calling thread only: the allocation after the next `count` ones fails, once.
// A negative count disarms.
void engine_memory_fail_after(int count);
// True while a failure is armed and has not happened yet.
bool engine_memory_failure_pending();
