/*
 * Measures intervals through a pair of function pointers, so that a start reading and its elapsed
 * calculation use the same timer. A stopwatch holds only the raw reading, with no note of its
 * timer, so one that was started before the clock is chosen again must be restarted. Local time
 * and the instance pointer do not depend on this choice.
 */
#include "kiv/services/kiv_clock.h"

#include <atomic>
#include <new>

#include "kiv/platform/kiv_platform_services.h"

namespace {
using StartFunction = unsigned long long (*)();
using ElapsedFunction = double (*)(unsigned long long start);

uint64_t g_frequency = 0;

unsigned long long CounterStart() { return kiv_platform_performance_counter(); }
double CounterElapsed(unsigned long long start) {
  const uint64_t ticks = kiv_platform_performance_counter() - start;
  // Ticks over ticks per second, scaled to microseconds: 5000 ticks at a frequency of 10000000
  // give 500.
  return double(ticks) / double(g_frequency) * 1000000.0;
}

unsigned long long MillisecondStart() { return kiv_platform_milliseconds(); }
double MillisecondElapsed(unsigned long long start) {
  // Unsigned 32-bit difference: correct across the timer's wrap-around.
  const uint32_t milliseconds = kiv_platform_milliseconds() - static_cast<uint32_t>(start);
  return double(milliseconds) * 1000.0;
}

struct Clock {
  StartFunction start;
  ElapsedFunction elapsed;
};

Clock Choose(bool performance_counter) {
  // The query also stores the divisor that CounterElapsed needs, so a frequency of zero must fall
  // through to the millisecond timer.
  if (performance_counter && kiv_platform_performance_frequency(&g_frequency) && g_frequency > 0) {
    return {CounterStart, CounterElapsed};
  }
  return {MillisecondStart, MillisecondElapsed};
}

// Chosen once when the library loads.
Clock g_clock = Choose(true);

std::atomic<void*> g_instance{nullptr};
}  // namespace

// Gives null when memory runs out; the start and elapsed functions dereference their argument
// without a test.
KivStopwatch* kiv_stopwatch_new() { return new (std::nothrow) KivStopwatch; }
void kiv_stopwatch_delete(KivStopwatch* stopwatch) { delete stopwatch; }
void kiv_stopwatch_start(KivStopwatch* stopwatch) { stopwatch->start = g_clock.start(); }
double kiv_stopwatch_elapsed(const KivStopwatch* stopwatch) {
  return g_clock.elapsed(stopwatch->start);
}
void kiv_stopwatch_choose_clock(bool performance_counter) { g_clock = Choose(performance_counter); }

std::tm kiv_local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local;
}

void kiv_set_instance(void* instance) { g_instance.store(instance); }
void* kiv_get_instance() { return g_instance.load(); }
