/*
 * Links tie a module's parameter to a MIDI channel and controller, with an offset and a range that
 * turn a controller value into a parameter position. The fixture sets up one filter with id 604
 * below a root, the tables that find modules and links, and a context whose reference counts must
 * follow when links are removed or changed. Link channels run from 1 to 17, with 17 for omni,
 * while context slots count from 0, so a link on channel 3 belongs to slot 2.
 */
#include "modular/midi_links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modular/midi_context.h"
#include "modular/modular.h"
#include "tests/support/scripted_interaction.h"

namespace {

struct TablesDeleter {
  void operator()(t_indirection_tables* tables) const { indirection_tables_destroy(tables); }
};

int g_received = 0;
// Put into the filter's receive slot, it turns delivery into a number the test can check.
int CountReceive(t_module*, t_message*) {
  ++g_received;
  return 0;
}

// TearDown destroys the context and the module tree; the tables go afterwards with the fixture's
// members. The scripted interaction is declared first and so is destroyed last, which keeps it in
// place while the others are released.
class MidiLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_.reset(indirection_tables_create());
    root_ = module_create_from_header("44100 1024 0 0 main_synth pm");
    filter_ = module_create("1 1 Filter");
    // The name is copied to the heap because the record's names are freed with the record.
    filter_->type_name = strdup("pm_multimode_filter");
    module_add_child(root_, filter_);
    filter_->id = 604;
    indirection_tables_add_module(tables_.get(), filter_, 604);
    context_ = midi_context_create();
  }
  void TearDown() override {
    midi_context_destroy(context_);
    module_destroy_tree(root_);
  }
  // Counts the links in the chain shared by one channel and controller, whichever parameter they
  // drive.
  int Count(int channel, int controller) {
    int count = 0;
    for (t_midi_link* l = midi_link_first(tables_.get(), channel, controller); l;
         l = midi_link_next(l)) {
      ++count;
    }
    return count;
  }

  ScriptedInteraction interaction_;
  std::unique_ptr<t_indirection_tables, TablesDeleter> tables_;
  t_module* root_ = nullptr;
  t_module* filter_ = nullptr;
  MidiContext* context_ = nullptr;
};

TEST_F(MidiLinks, ModuleIds) {
  t_indirection_tables* tables = tables_.get();
  // Numbering starts at 1 and takes no notice of the 604 that SetUp registered by hand.
  EXPECT_EQ(indirection_tables_next_module_id(tables), 1);
  EXPECT_EQ(indirection_tables_next_module_id(tables), 2);
  EXPECT_EQ(indirection_tables_get_module(tables, 604), filter_);
  for (int absent : {-1, -604, 4096, 1 << 30, 0}) {
    EXPECT_EQ(indirection_tables_get_module(tables, absent), nullptr) << absent;
  }
  // A negative id is passed over silently, while 4096, the first id beyond the table, is reported
  // to the user.
  indirection_tables_add_module(tables, filter_, -5);
  EXPECT_TRUE(interaction_.boxes.empty());
  indirection_tables_add_module(tables, filter_, 4096);
  ASSERT_EQ(interaction_.boxes.size(), 1u);
  EXPECT_EQ(interaction_.boxes[0].text, "Too many modules. Please lower polyphony.\n");
  // A message for an id of no module reaches nobody, also one that would reach the filter if
  // it were cut to 12 bits; the filter's own id reaches it.
  g_received = 0;
  filter_->slots.receive_message = CountReceive;
  // 4096 + 604 = 4700 and 604 - 4096 = -3492 both have the low 12 bits of 604, so a lookup that
  // masked the id would deliver them to the filter.
  for (int absent : {-3, 0, 4096 + 604, 604 - 4096, 1 << 30}) {
    t_message message = message_make(message_int, 1, absent, 5);
    indirection_tables_dispatch(tables, &message);
  }
  EXPECT_EQ(g_received, 0);
  t_message message = message_make(message_int, 1, 604, 5);
  indirection_tables_dispatch(tables, &message);
  EXPECT_EQ(g_received, 1);
}

TEST_F(MidiLinks, MapValues) {
  ASSERT_EQ(midi_link_add(tables_.get(), filter_, 2, 1, 7, 0.2f, 0.8f), 1);
  const t_midi_link* link = midi_link_first(tables_.get(), 1, 7);
  // The offset is 0.2 * 127 = 25.4 and the range is 0.6 for one controller step, so value 127
  // gives 25.4 + 0.6 * 127 = 101.6.
  EXPECT_NEAR(midi_link_map_value(link, 0), 25.4f, 1e-4);
  EXPECT_NEAR(midi_link_map_value(link, 127), 101.6f, 1e-4);
  ASSERT_EQ(midi_link_add(tables_.get(), filter_, 3, 1, 7, 1.0f, 0.0f), 1);
  link = midi_link_first(tables_.get(), 1, 7);  // the newest comes first
  EXPECT_EQ(midi_link_parameter_id(link), 3);
  // With the limits reversed the value falls from the top, and both ends lie 0.3 below the plain
  // line: 127 - 0.3 = 126.7 and 0 - 0.3 = -0.3. Callers can therefore get a result slightly below
  // 0.
  EXPECT_NEAR(midi_link_map_value(link, 0), 126.7f, 1e-4);
  EXPECT_NEAR(midi_link_map_value(link, 127), -0.3f, 1e-4);
  EXPECT_EQ(midi_link_parameter_id(midi_link_next(link)), 2);
}

TEST_F(MidiLinks, MinimumAndMaximum) {
  midi_link_add(tables_.get(), filter_, 2, 3, 7, 0.0f, 1.0f);
  midi_link_add(tables_.get(), filter_, 2, 17, 129, 0.0f, 1.0f);
  // One parameter has two links, and a new minimum has to reach both, also the one on the omni
  // channel.
  midi_link_set_minimum(tables_.get(), filter_, 2, 0.5f);
  for (auto [channel, controller] : {std::pair{3, 7}, std::pair{17, 129}}) {
    const t_midi_link* link = midi_link_first(tables_.get(), channel, controller);
    // The offset is 0.5 * 127 + 0.4 = 63.9, and the range is what remains up to the old maximum,
    // 1.0 - 0.5.
    EXPECT_NEAR(link->offset, 63.9f, 1e-4);
    EXPECT_NEAR(link->range, 0.5f, 1e-4);
  }
  midi_link_add(tables_.get(), filter_, 4, 2, 1, 0.0f, 1.0f);
  midi_link_set_maximum(tables_.get(), filter_, 4, 0.5f);
  // The range comes out a little above the plain 0.5: 0.505 + 0.4 / 127 is about 0.508.
  EXPECT_NEAR(midi_link_first(tables_.get(), 2, 1)->range, 0.505f + 0.4f / 127, 1e-4);
  EXPECT_TRUE(midi_link_exists(tables_.get(), filter_, 4));
  EXPECT_FALSE(midi_link_exists(tables_.get(), filter_, 5));
}

// Link values from files and chunks: refused with a report, or limited, never indexed outside.
TEST_F(MidiLinks, RefusesOrClampsOutsideValues) {
  struct Case {
    int channel;
    int controller;
    const char* report;
  };
  // Controller 130 marks the edge, since 129 is accepted elsewhere in these tests. One box is
  // expected for a refusal, so the list is emptied before each case.
  const Case refused[] = {{0, 7, "bad range for midi channel\n"},
                          {99, 7, "bad range for midi channel\n"},
                          {-1, 7, "bad range for midi channel\n"},
                          {3, -5, "bad range for midi_ctrl number\n"},
                          {3, 130, "bad range for midi_ctrl number\n"},
                          {3, 200, "bad range for midi_ctrl number\n"}};
  for (const Case& c : refused) {
    interaction_.boxes.clear();
    EXPECT_EQ(midi_link_add(tables_.get(), filter_, 2, c.channel, c.controller, 0, 1), 0);
    ASSERT_EQ(interaction_.boxes.size(), 1u);
    EXPECT_EQ(interaction_.boxes[0].text, c.report);
    EXPECT_EQ(midi_link_remove(tables_.get(), filter_, 2, c.channel, c.controller), 0);
    EXPECT_EQ(midi_link_first(tables_.get(), c.channel, c.controller), nullptr);
  }
  EXPECT_EQ(midi_link_add(tables_.get(), nullptr, 2, 1, 7, 0, 1), 0);
  EXPECT_EQ(interaction_.boxes.back().text, "module is NULL\n");
  EXPECT_FALSE(midi_link_exists(tables_.get(), filter_, 2));

  // The limits are brought into 0 to 1 first: 100 becomes 1 and -3 becomes 0, which gives offset
  // 127 and range 0 - 1 = -1.
  ASSERT_EQ(midi_link_add(tables_.get(), filter_, 2, 1, 7, 100.0f, -3.0f), 1);
  const t_midi_link* link = midi_link_first(tables_.get(), 1, 7);
  EXPECT_FLOAT_EQ(link->offset, 127.0f);
  EXPECT_FLOAT_EQ(link->range, -1.0f);
  // A NaN that reached the offset would make the mapped value NaN and fail the comparison. The top
  // controller value gives the limited maximum, 1 * 127, whatever finite minimum takes the place
  // of the NaN.
  ASSERT_EQ(midi_link_add(tables_.get(), filter_, 2, 1, 8, std::nanf(""), 1e30f), 1);
  EXPECT_NEAR(midi_link_map_value(midi_link_first(tables_.get(), 1, 8), 127), 127.0f, 1e-3);
}

TEST_F(MidiLinks, RemoveAllReleasesEachLinksChannel) {
  // midi_link_add is given no context and so takes no reference; the test acquires by hand what
  // the links on channels 3 and 17 stand for.
  midi_context_acquire_channel(context_, 2);
  midi_context_acquire_channel(context_, kMidiOmniSlot);
  midi_link_add(tables_.get(), filter_, 2, 3, 7, 0, 1);
  midi_link_add(tables_.get(), filter_, 2, 17, 10, 0, 1);
  midi_link_add(tables_.get(), filter_, 9, 3, 7, 0, 1);
  // Both links of parameter 2 go, one on a plain channel and one on omni, and each gives back one
  // reference. The link of parameter 9 shares channel 3 and controller 7 and must stay.
  EXPECT_EQ(midi_link_remove_all_of_parameter(context_, tables_.get(), filter_, 2), 2);
  EXPECT_EQ(context_->reference_counts[2], 0);
  EXPECT_EQ(context_->reference_counts[kMidiOmniSlot], 1);  // the one from creation
  EXPECT_EQ(Count(3, 7), 1);
  EXPECT_EQ(midi_link_remove(tables_.get(), filter_, 9, 3, 7), 1);
  EXPECT_EQ(midi_link_remove(tables_.get(), filter_, 9, 3, 7), 0);
}

TEST_F(MidiLinks, ChangeMovesTheChannelReference) {
  midi_link_add(tables_.get(), filter_, 2, 3, 7, 0, 1);
  midi_context_acquire_channel(context_, 2);
  // The old parameter, channel and controller come first, then the new ones and the limits. The
  // reference moves along, from slot 2 to slot 4.
  ASSERT_EQ(midi_link_change(context_, tables_.get(), filter_, 2, 3, 7, 4, 5, 11, 0.1f, 0.9f), 1);
  EXPECT_EQ(Count(3, 7), 0);
  EXPECT_EQ(midi_link_parameter_id(midi_link_first(tables_.get(), 5, 11)), 4);
  EXPECT_EQ(context_->reference_counts[2], 0);
  EXPECT_EQ(context_->reference_counts[4], 1);
  // Refused new values leave the link where it was.
  for (auto [channel, controller] : {std::pair{0, 1}, std::pair{18, 1}, std::pair{3, -5}}) {
    EXPECT_EQ(midi_link_change(context_, tables_.get(), filter_, 4, 5, 11, 4, channel, controller,
                               0, 1),
              0);
  }
  EXPECT_EQ(Count(5, 11), 1);
  EXPECT_EQ(context_->reference_counts[4], 1);
}

TEST_F(MidiLinks, ExportGivesTypeNameAndPath) {
  midi_link_add(tables_.get(), filter_, 2, 17, 129, 0.25f, 0.75f);
  midi_link_add(tables_.get(), filter_, 3, 1, 7, 0.0f, 1.0f);
  std::vector<t_midi_link_export> links;
  midi_link_export(tables_.get(), &links);
  // The export goes by channel and not by age: the link on channel 1 comes first although it was
  // added second.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].channel, 1);
  EXPECT_EQ(links[0].controller, 7);
  EXPECT_EQ(links[1].type_name, "pm_multimode_filter");
  EXPECT_EQ(links[1].instance_name, "Filter");
  EXPECT_EQ(links[1].path, (std::vector<std::string>{"pm", "Filter"}));
  EXPECT_EQ(links[1].parameter_id, 2);
  EXPECT_EQ(links[1].channel, 17);
  EXPECT_EQ(links[1].controller, 129);
  EXPECT_NEAR(links[1].minimum, 0.25f, 1e-6);
  EXPECT_NEAR(links[1].maximum, 0.75f, 1e-6);
  indirection_tables_clear_links(tables_.get());
  // Emptied by hand so that whatever the vector holds afterwards can come from the second export
  // alone.
  links.clear();
  midi_link_export(tables_.get(), &links);
  EXPECT_TRUE(links.empty());
}

}  // namespace
