#pragma once
// Puts the floating-point unit into the engine's mode for a scope and restores the caller's mode
// afterwards: every exception masked, rounding toward minus infinity, and (SSE) denormals
// flushed to zero on output and read as zero on input. The x87 unit gets the same masks and
// rounding with 53-bit precision. Host entry points run under it.

#include <cstdint>

class KivFpuGuard {
 public:
  KivFpuGuard();
  ~KivFpuGuard();
  KivFpuGuard(const KivFpuGuard&) = delete;
  KivFpuGuard& operator=(const KivFpuGuard&) = delete;

  // The engine's mode as an SSE control and status register value (flags clear).
  static uint32_t EngineMxcsr();
  // The engine's mode as an x87 control word.
  static uint16_t EngineX87ControlWord();

 private:
  uint32_t saved_mxcsr_;
  uint16_t saved_x87_control_;
  uint16_t saved_x87_status_;
};
