// What the open instrument window costs while nobody touches it: the window (toolbar, panes,
// the instrument's panel, the 50 ms timer running) over a headless application with the
// instrument, its message loop run for a while, and the process's CPU time over that wall time
// printed as a share of one core; then the same loop with only a bare 50 ms thread timer, which
// is what the message loop and Wine cost by themselves.
// Run under Wine: `wine vek_window_idle_bench.exe [seconds]`.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "tests/support/desktop.h"
#include "bench/ui/bench_window.h"

namespace {

double CpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto seconds = [](const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 1e7;
  };
  return seconds(kernel) + seconds(user);
}

// Runs the thread's message loop for the time; prints the CPU share it took.
void MeasureLoop(const char* what, int seconds) {
  const double cpu_before = CpuSeconds();
  const ULONGLONG wall_before = GetTickCount64();
  MSG message;
  while (GetTickCount64() - wall_before < static_cast<ULONGLONG>(seconds) * 1000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  const double wall = static_cast<double>(GetTickCount64() - wall_before) / 1000.0;
  const double cpu = CpuSeconds() - cpu_before;
  std::printf("%s: %.3f s CPU over %.1f s wall = %.2f %% of one core\n", what, cpu, wall,
              100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  BenchWindow idle;
  if (!idle.Open()) {
    std::fprintf(stderr, "the window could not be opened\n");
    return 1;
  }
  desktop::Pump(500);  // settled: first paints done
  std::printf("window timer: %d ms\n", idle.Window()->GetPeriod());
  MeasureLoop("idle window", seconds);
  idle.Close();

  const UINT_PTR timer = SetTimer(nullptr, 0, 50, nullptr);
  MeasureLoop("bare 50 ms timer, no window", seconds);
  KillTimer(nullptr, timer);
  return 0;
}
