#include "vek/vek_midi_link_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

t_midi_link_export Export(std::vector<std::string> path, int parameter_id, int channel,
                          int controller, float minimum, float maximum) {
  t_midi_link_export link;
  link.instance_name = path.back();
  link.path = std::move(path);
  link.parameter_id = parameter_id;
  link.channel = channel;
  link.controller = controller;
  link.minimum = minimum;
  link.maximum = maximum;
  return link;
}

TEST(VekMidiLinkText, ReadsAndWritesTheLibraryForm) {
  const std::string text = "{ pm\n  String_And_Excitators 44 1 64 0 1\n}\n";
  std::vector<VekMidiLinkEntry> links;
  ASSERT_TRUE(vek_read_midi_link_text(text, links));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].path, (std::vector<std::string>{"pm", "String_And_Excitators"}));
  EXPECT_EQ(links[0].parameter_id, 44);
  EXPECT_EQ(links[0].channel, 1);
  EXPECT_EQ(links[0].controller, 64);
  EXPECT_EQ(links[0].minimum, 0.0f);
  EXPECT_EQ(links[0].maximum, 1.0f);

  EXPECT_EQ(vek_write_midi_link_text({Export({"pm", "String_And_Excitators"}, 44, 1, 64, 0, 1)}),
            text);
}

TEST(VekMidiLinkText, WriterSharesBlocksAndClosesThemInOrder) {
  const std::vector<t_midi_link_export> links = {
      Export({"pm", "Keyboard"}, 2, 1, 1, 0.25f, 0.75f),
      Export({"pm", "Sub", "Filter"}, 3, 2, 7, 0, 1),
      Export({"pm", "Sub", "Filter_Env"}, 1, 17, 129, 0.5f, 1),
      Export({"pm", "Volume"}, 1, 16, 128, 0, 0.333333f),
  };
  const std::string text = vek_write_midi_link_text(links);
  EXPECT_EQ(text,
            "{ pm\n"
            "  Keyboard 2 1 1 0.25 0.75\n"
            "  { Sub\n"
            "    Filter 3 2 7 0 1\n"
            "    Filter_Env 1 17 129 0.5 1\n"
            "  }\n"
            "  Volume 1 16 128 0 0.333333\n"
            "}\n");
  std::vector<VekMidiLinkEntry> read;
  ASSERT_TRUE(vek_read_midi_link_text(text, read));
  ASSERT_EQ(read.size(), 4u);
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].path, links[i].path);
    EXPECT_EQ(read[i].channel, links[i].channel);
    EXPECT_EQ(read[i].controller, links[i].controller);
    EXPECT_EQ(read[i].minimum, links[i].minimum);
  }
}

TEST(VekMidiLinkText, WhiteSpaceOnlyIsNoLinks) {
  std::vector<VekMidiLinkEntry> links(3);
  EXPECT_TRUE(vek_read_midi_link_text("", links));
  EXPECT_TRUE(links.empty());
  EXPECT_TRUE(vek_read_midi_link_text(" \n\t\r\n", links));
  EXPECT_TRUE(links.empty());
  EXPECT_EQ(vek_write_midi_link_text({}), "");
}

TEST(VekMidiLinkText, FaultsStopTheReadingAndKeepWhatCameBefore) {
  struct Case {
    const char* tail;  // follows one good link inside "{ pm"
    const char* why;
  };
  const Case cases[] = {
      {"}\n}\n", "a } with no block open"},
      {"Volume 1 0 7 0 1\n}\n", "channel 0"},
      {"Volume 1 18 7 0 1\n}\n", "channel 18"},
      {"Volume 1 1 -1 0 1\n}\n", "controller -1"},
      {"Volume 1 1 130 0 1\n}\n", "controller 130"},
      {"Volume -3 1 7 0 1\n}\n", "negative parameter id"},
      {"Volume 65536 1 7 0 1\n}\n", "parameter id above 65535"},
      {"Volume 1 1 7 0 nan\n}\n", "a maximum that is no number"},
      {"Volume 1 1 7 0 inf\n}\n", "an infinite maximum"},
      {"Volume 1 1 7 0 1e39\n}\n", "a maximum beyond float"},
      {"Volume 1 1x 7 0 1\n}\n", "a channel with trailing letters"},
      {"Volume 1 1 7 0\n", "a missing maximum"},
      {"Volume 99999999999 1 7 0 1\n}\n", "an id beyond int"},
      {"{\n", "a { without a name"},
  };
  for (const Case& c : cases) {
    std::vector<VekMidiLinkEntry> links;
    const std::string text = std::string("{ pm\n  Keyboard 2 1 1 0 1\n  ") + c.tail;
    EXPECT_FALSE(vek_read_midi_link_text(text, links)) << c.why;
    ASSERT_EQ(links.size(), 1u) << c.why;
    EXPECT_EQ(links[0].path.back(), "Keyboard") << c.why;
  }
}

}  // namespace
