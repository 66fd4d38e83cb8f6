/*
 * Wraps calloc and malloc with a per-thread countdown that can turn one chosen allocation into a
 * null result.
 */
#include "modular/engine_memory.h"

#include <cstdlib>

namespace {

// Allocations left before the armed failure; negative when none is armed.
thread_local int g_allocations_before_failure = -1;

bool FailThisOne() {
  if (g_allocations_before_failure < 0) return false;
  // The old value is tested: armed with 2, three calls see 2, 1 and 0; the third fails and leaves
  // -1, which disarms.
  return g_allocations_before_failure-- == 0;
}

}  // namespace

void* engine_calloc(size_t count, size_t size) {
  return FailThisOne() ? nullptr : std::calloc(count, size);
}

void* engine_malloc(size_t size) { return FailThisOne() ? nullptr : std::malloc(size); }

void engine_memory_fail_after(int count) { g_allocations_before_failure = count < 0 ? -1 : count; }

bool engine_memory_failure_pending() { return g_allocations_before_failure >= 0; }
