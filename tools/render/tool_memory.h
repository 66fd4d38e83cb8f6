#pragma once
// The measuring tools make and free a whole instrument for every note they measure (tens of
// megabytes of delay lines each). The C library hands blocks that large back to the system when
// they are freed, and the next instrument then faults every page in anew, which costs the tools
// a third of their time: this keeps them in the heap for the next one instead.

#include <cstdlib>  // names the C library
#if defined(__GLIBC__)
#include <malloc.h>
#endif

inline void keep_large_blocks_in_the_heap() {
#if defined(__GLIBC__)
  constexpr int kLargest = 32 << 20;  // the largest threshold the C library takes
  mallopt(M_MMAP_THRESHOLD, kLargest);
  mallopt(M_TRIM_THRESHOLD, 8 * kLargest);
#endif
}
