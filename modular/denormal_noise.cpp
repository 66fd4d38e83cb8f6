#include "modular/denormal_noise.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "modular/random15.h"

namespace {

float g_noise[kDenormalNoiseSize];
std::once_flag g_noise_filled;
// Only the low 7 bits are used, so concurrent advances can never step outside the table.
std::atomic<unsigned> g_noise_index{0};

void FillNoise() {
  Random15 random(static_cast<uint32_t>(std::time(nullptr)));
  for (float& entry : g_noise) {
    const double x = 5e-21 - random.Next() * 3.0517578e-25;
    entry = static_cast<float>(x >= 0 ? x + 1e-30 : x - 1e-30);
  }
}

}  // namespace

void denormal_noise_init() { std::call_once(g_noise_filled, FillNoise); }

float denormal_noise_next() {
  const unsigned index = (g_noise_index.fetch_add(1, std::memory_order_relaxed) + 1) & 127u;
  return g_noise[index];
}

const float* denormal_noise_table() { return g_noise; }
