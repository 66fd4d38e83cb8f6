/*
 * Connects modules under one root and checks the nets, the sample tables and the refusals.
 * module_connect joins an output and its inputs into one net, and module_build_io_tables then
 * gives each connected net a buffer from the shop, with shared zero and bin buffers for the rest.
 * Tables have to be built after connecting, since they hold the sample pointers that modules read
 * and write. The last test covers the denormal noise table by itself.
 */
#include "modular/wires.h"

#include <gtest/gtest.h>

#include <cmath>

#include "modular/denormal_noise.h"
#include "modular/modular.h"
#include "tests/support/scripted_interaction.h"

namespace {

class WiresTest : public ::testing::Test {
 protected:
  // The numbers in a module_create header are inputs and outputs, so a sink has two inputs and one
  // output. The shop works with 32 samples per buffer, the length the loops below use.
  void SetUp() override {
    root = module_create_from_header("44100 1024 0 0 main_synth pm");
    source = module_create("0 2 Source");
    other = module_create("0 1 Other");
    for (t_module*& sink : sinks) sink = module_create("2 1 Sink");
    module_add_child(root, source);
    module_add_child(root, other);
    for (t_module* sink : sinks) module_add_child(root, sink);
    shop = wire_shop_create(32);
  }
  // Destroying the root also destroys the children added to it, so they are not destroyed one by
  // one.
  void TearDown() override {
    module_destroy_tree(root);
    wire_shop_destroy(shop);
  }

  t_module* root;
  t_module* source;
  t_module* other;
  t_module* sinks[3];
  t_wire_shop* shop;
};

TEST_F(WiresTest, OneOutputFeedsAnyNumberOfInputsThroughOneBuffer) {
  for (t_module* sink : sinks) EXPECT_EQ(module_connect(source, 1, sink, 1), 1);
  EXPECT_EQ(source->outputs[0]->state, slot_connected_output);
  int net_size = 0;
  // The net is a linked list of slots, and each slot points to the same head. One output and three
  // inputs make 4 nodes.
  for (t_net_node* node = source->outputs[0]->net; node; node = node->next) {
    EXPECT_EQ(node->slot->net, source->outputs[0]->net);
    ++net_size;
  }
  EXPECT_EQ(net_size, 4);

  ASSERT_TRUE(module_build_io_tables(shop, root));
  float* written = source->io_table[0].samples;  // output 1 of a module without inputs
  for (int i = 0; i < 32; ++i) written[i] = static_cast<float>(i);
  for (t_module* sink : sinks) {
    EXPECT_EQ(sink->inputs[0]->state, slot_connected_input);
    EXPECT_EQ(sink->io_table[0].samples, written);
  }
  // One buffer for the connected net; everything else shares the zero and bin buffers.
  EXPECT_NE(shop->buffers, nullptr);
  EXPECT_EQ(shop->buffers->next, nullptr);
  EXPECT_EQ(source->io_table[1].samples, shop->bin_buffer->samples);

  wire_shop_clear(shop);
  // Sample 5 held 5.0 from the loop above, so a zero here shows that the clear reached the net's
  // buffer.
  EXPECT_EQ(written[5], 0.0f);
}

TEST_F(WiresTest, AnInputTakesOneSource) {
  ScriptedInteraction interaction;
  ASSERT_EQ(module_connect(source, 1, sinks[0], 1), 1);
  EXPECT_EQ(module_connect(other, 1, sinks[0], 1), -1);
  // Repeating an existing connection is refused too. The texts differ with the output: the first
  // is for one still unconnected, the second for one already on a net.
  EXPECT_EQ(module_connect(source, 1, sinks[0], 1), -1);
  ASSERT_EQ(interaction.boxes.size(), 2u);
  EXPECT_EQ(interaction.boxes[0].text,
            "can't connect output 1 to slot 1 :\n slot 1 already recive signal \n");
  EXPECT_EQ(interaction.boxes[1].text,
            "can't connect out 1 to input 1:\nslot 1 already recives signal \n");
  EXPECT_EQ(other->outputs[0]->state, slot_bin);
  EXPECT_EQ(sinks[0]->inputs[0]->net, source->outputs[0]->net);
}

TEST_F(WiresTest, SlotNumbersOutOfRangeChangeNothing) {
  // Slot numbers start at 1. Source has two outputs and a sink two inputs, so 3 is one too many,
  // and 0 and -1 are below the range.
  EXPECT_EQ(module_connect(source, 3, sinks[0], 1), -1);
  EXPECT_EQ(module_connect(source, 0, sinks[0], 1), -1);
  EXPECT_EQ(module_connect(source, 1, sinks[0], 3), -1);
  EXPECT_EQ(module_connect(source, 1, sinks[0], -1), -1);
  EXPECT_EQ(source->outputs[0]->state, slot_bin);
  EXPECT_EQ(sinks[0]->inputs[0]->state, slot_null);
}

TEST_F(WiresTest, UnconnectedInputsReadZerosAndModulesWithoutSlotsGetNoTable) {
  module_connect(source, 1, sinks[0], 1);
  ASSERT_TRUE(module_build_io_tables(shop, root));
  // Everyone writes to their unconnected outputs; unconnected inputs still read zeros.
  for (t_module* sink : sinks) {
    // A table lists the inputs first and then the outputs, so input_count is the index of output
    // 1.
    float* out = sink->io_table[sink->input_count].samples;
    for (int i = 0; i < 32; ++i) out[i] = 1.0f;
  }
  for (t_module* sink : sinks) {
    for (int i = 0; i < 32; ++i) EXPECT_EQ(sink->io_table[1].samples[i], 0.0f);
  }
  EXPECT_EQ(root->io_table, nullptr);
  EXPECT_EQ(wires_get_samples(sinks[1]->inputs[1]), shop->zero_buffer->samples);
}

TEST(DenormalNoise, EntriesAreTinyAndNeverZero) {
  Random15 random(12345);
  t_denormal_noise noise;
  denormal_noise_fill(&noise, &random);
  for (float entry : noise.table) {
    EXPECT_NE(entry, 0.0f);
    EXPECT_GE(std::fabs(entry), 1e-30f);
    EXPECT_LE(std::fabs(entry), 5.0000001e-21f);
  }
  // The position walks the whole table in turn, starting after entry 0.
  for (int i = 1; i <= 2 * kDenormalNoiseSize; ++i) {
    // The loop goes round the table twice. At i equal to the table size the remainder is 0, so
    // entry 0 comes last in each round.
    EXPECT_EQ(denormal_noise_next(&noise), noise.table[i % kDenormalNoiseSize]) << i;
  }
}

}  // namespace
