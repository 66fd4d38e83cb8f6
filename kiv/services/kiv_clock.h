#pragma once
// Process-wide time services: the stopwatch, local time, and the module instance that
// resources, window classes and menus are loaded from.

#include <ctime>

// Measures elapsed time with the best clock the machine offers, chosen once per process: the
// high-resolution performance counter, else the millisecond multimedia timer.
struct KivStopwatch {
  unsigned long long start = 0;
};

KivStopwatch* kiv_stopwatch_new();
void kiv_stopwatch_delete(KivStopwatch* stopwatch);
void kiv_stopwatch_start(KivStopwatch* stopwatch);
// Microseconds since kiv_stopwatch_start.
double kiv_stopwatch_elapsed(const KivStopwatch* stopwatch);
// Chooses the clock again: the performance counter when `performance_counter` and the machine
// has one, else the millisecond timer (whose readings are whole milliseconds). For tests.
void kiv_stopwatch_choose_clock(bool performance_counter);

// The current local time of the process's time zone.
std::tm kiv_local_time();

// The module instance (HINSTANCE) that resources, window classes and menus are loaded from; the
// library's load entry sets it. Null until set.
void kiv_set_instance(void* instance);
void* kiv_get_instance();
