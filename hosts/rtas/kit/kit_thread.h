#pragma once
// The calling thread's identity as the system knows it. Asking costs nothing on any thread,
// a thread the host made itself included (no runtime state is made for it on first use).

#include <cstdint>

uint64_t kit_current_thread();
