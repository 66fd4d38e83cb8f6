#include "modular/denormal_noise.h"

#include "kiv/core/kiv_fpu_guard.h"

void denormal_noise_fill(t_denormal_noise* noise, Random15* random) {
  // In the engine's rounding whoever calls, so that a seed always gives the same table.
  KivFpuGuard guard;
  for (float& entry : noise->table) {
    const double x = 5e-21 - random->Next() * 3.0517578e-25;
    entry = static_cast<float>(x >= 0 ? x + 1e-30 : x - 1e-30);
  }
  noise->index = 0;
}
