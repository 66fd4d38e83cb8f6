/*
 * Checks the summing module through a driver that fills the inputs, renders blocks of 16 frames
 * and reads output 1. The second test covers creation from a bad header and the state functions.
 */
#include "modules/analog/graph/plus.h"

#include <gtest/gtest.h>

#include <sstream>

#include "modular/module_state.h"
#include "tests/modules/analog/module_driver.h"

namespace {

TEST(Plus, SumsItsInputsWithOneNoiseValuePerFrame) {
  for (int inputs : {1, 3}) {
    ModuleDriver plus(plus_create(("44100 1024 " + std::to_string(inputs) + " Polymixer").c_str()),
                      16);
    ASSERT_NE(plus.module(), nullptr);
    const t_denormal_noise& noise = plus.module()->random->noise;
    // Silent inputs: the output is the noise itself, one table entry per frame from the
    // module's own position.
    const unsigned before = plus.module()->noise_index;
    plus.Process();
    // The first frame takes entry before + 1 and the last before + 16, so the stored index ends on
    // the entry used last; & 127 wraps both.
    EXPECT_EQ(plus.module()->noise_index, (before + 16) & 127u);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(plus.output(1)[n], noise.table[(before + 1 + n) & 127u]);
    for (int k = 1; k <= inputs; ++k) plus.Fill(k, static_cast<float>(k) / 8);
    plus.Process();
    // Input k holds k / 8, so three inputs give 6 / 8 = 0.75 and one gives 0.125; the tolerance
    // leaves room for the noise.
    const float sum = static_cast<float>(inputs * (inputs + 1)) / 16;
    for (int n = 0; n < 16; ++n) EXPECT_NEAR(plus.output(1)[n], sum, 1e-6f);
  }
}

TEST(Plus, RefusesAHeaderWithoutInputsAndIgnoresForeignState) {
  EXPECT_EQ(plus_create("44100 1024 0 Gate_Mixer"), nullptr);
  EXPECT_EQ(plus_create("44100 1024 Gate_Mixer"), nullptr);
  ModuleDriver plus(plus_create("44100 1024 2 Gate_Mixer"));
  std::istringstream stream(" level 3\n gain 2\n}\nnext");
  EXPECT_EQ(plus.module()->slots.read_state(plus.module(), stream), 0);
  std::string rest;
  stream >> rest;
  EXPECT_EQ(rest, "next");  // the block was consumed to its end, nothing more
  std::ostringstream written;
  plus.module()->slots.write_state(plus.module(), written, "  ");
  EXPECT_EQ(written.str(), "");
}

}  // namespace
