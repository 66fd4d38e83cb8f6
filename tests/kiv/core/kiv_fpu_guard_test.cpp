#include "kiv/core/kiv_fpu_guard.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// Keeps the compiler from folding the arithmetic at build time.
template <class T>
T Opaque(T value) {
  volatile T v = value;
  return v;
}

TEST(KivFpuGuard, SetsTheEngineModeAndRestoresTheCallers) {
  const unsigned before = _mm_getcsr();
  const int rounding_before = std::fegetround();
  {
    KivFpuGuard guard;
    EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
    const float inf = Opaque(1.0f) / Opaque(0.0f);
    EXPECT_TRUE(std::isinf(inf)) << "division by zero must not trap";
    // Rounding toward minus infinity: 1/3 rounds down, so 3 * (1/3) falls below 1.
    EXPECT_LT(Opaque(1.0) / Opaque(3.0) * 3.0, 1.0);
    // Denormal results are flushed to zero.
    const float tiny = Opaque(std::numeric_limits<float>::min()) / Opaque(4.0f);
    EXPECT_EQ(tiny, 0.0f);
    EXPECT_EQ(_mm_getcsr() & 0xFFC0u, KivFpuGuard::EngineMxcsr() & 0xFFC0u);
  }
  EXPECT_EQ(std::fegetround(), rounding_before);
  EXPECT_EQ(_mm_getcsr() & 0xFFC0u, before & 0xFFC0u);
  EXPECT_EQ(_mm_getcsr() & 0x3Fu, 0u) << "pending flags are cleared";
}

TEST(KivFpuGuard, Nests) {
  KivFpuGuard outer;
  {
    KivFpuGuard inner;
  }
  EXPECT_EQ(std::fegetround(), FE_DOWNWARD);
}

}  // namespace
