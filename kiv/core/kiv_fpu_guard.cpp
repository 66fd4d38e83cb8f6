/*
 * Switches the calling thread's SSE and x87 control registers to the engine's mode on construction
 * and puts the caller's settings back on destruction. Guards may nest, and each must end on the
 * thread that made it.
 */
#include "kiv/core/kiv_fpu_guard.h"

#include <xmmintrin.h>

namespace {

// SSE control and status register.
constexpr uint32_t kMxcsrFlags = 0x003F;          // pending exception flags
constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;
constexpr uint32_t kMxcsrExceptionMasks = 0x1F80;  // invalid, denormal, zero divide, over, under, precision
constexpr uint32_t kMxcsrRoundDown = 0x2000;
constexpr uint32_t kMxcsrFlushToZero = 0x8000;

// x87 control word.
constexpr uint16_t kX87ExceptionMasks = 0x003F;
constexpr uint16_t kX87PrecisionMask = 0x0300;
constexpr uint16_t kX87Precision53 = 0x0200;
constexpr uint16_t kX87RoundingMask = 0x0C00;
constexpr uint16_t kX87RoundDown = 0x0400;

uint16_t ReadX87Control() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

uint16_t ReadX87Status() {
  uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}

void WriteX87Control(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

void ClearX87Exceptions() { __asm__ volatile("fnclex"); }

}  // namespace

// The parts combine to 0x1F80 + 0x2000 + 0x8000 + 0x0040 = 0xBFC0.
uint32_t KivFpuGuard::EngineMxcsr() {
  return kMxcsrExceptionMasks | kMxcsrRoundDown | kMxcsrFlushToZero | kMxcsrDenormalsAreZero;
}

uint16_t KivFpuGuard::EngineX87ControlWord() {
  // The precision and rounding fields are cleared before being set, since or-ing 0x0200 into
  // 0x0300 would leave 0x0300. For example, 0x037F becomes 0x067F.
  return static_cast<uint16_t>((ReadX87Control() & ~(kX87PrecisionMask | kX87RoundingMask)) |
                               kX87ExceptionMasks | kX87Precision53 | kX87RoundDown);
}

KivFpuGuard::KivFpuGuard()
    : saved_mxcsr_(_mm_getcsr()),
      saved_x87_control_(ReadX87Control()),
      saved_x87_status_(ReadX87Status()) {
  (void)saved_x87_status_;
  WriteX87Control(EngineX87ControlWord());
  _mm_setcsr(EngineMxcsr());
}

KivFpuGuard::~KivFpuGuard() {
  // Must precede the restore: with a flag still pending, a caller's word that unmasks it would
  // raise the exception at a following x87 instruction.
  ClearX87Exceptions();
  WriteX87Control(saved_x87_control_);
  _mm_setcsr(saved_mxcsr_ & ~kMxcsrFlags);
}
