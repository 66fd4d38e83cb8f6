#include "vek/vek_parameter_set.h"

#include <gtest/gtest.h>

#include <map>

#include "modular/synth.h"
#include "tests/vek/headless_vek.h"

namespace {

// A synth without a graph whose parameter positions the test sets.
class PositionSynth : public Synth {
 public:
  float GetParameter(int module_id, int parameter_id) const override {
    auto found = positions.find({module_id, parameter_id});
    return found == positions.end() ? 0.0f : found->second;
  }
  void SetParameterInt(int module_id, int parameter_id, int position) override {
    set_calls.push_back({module_id, parameter_id, position});
  }
  std::map<std::pair<int, int>, float> positions;
  struct Set {
    int module_id;
    int parameter_id;
    int position;
  };
  std::vector<Set> set_calls;

 protected:
  bool BuildGraph() override { return false; }
};

class VekParameterSetTest : public ::testing::Test {
 protected:
  void SetUp() override { set.SetSynth(&synth); }

  std::string Display(VekParameterKey key, char fill = 'x') {
    char buffer[24];
    std::memset(buffer, fill, sizeof buffer);
    set.GetDisplayText(key, buffer, sizeof buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
  }

  PositionSynth synth;
  HeadlessParameterSet set;
};

TEST_F(VekParameterSetTest, ANewSetHoldsOnlyTheUnusedPlaceholder) {
  const VekParameterDescriptor& unused = set.FindDescriptor(VekParameterSet::kUnusedKey);
  EXPECT_EQ(unused.name, "Unused");
  EXPECT_TRUE(unused.published);
  EXPECT_FALSE(unused.automatable);
  EXPECT_EQ(unused.maximum, 1.0f);
  EXPECT_EQ(set.GetDescriptors().size(), 1u);
  EXPECT_TRUE(set.registered.empty());
  EXPECT_THROW(set.FindDescriptor({600, 1}), ParamNotFoundException);
}

TEST_F(VekParameterSetTest, DescriptorsOfEachKind) {
  set.AddParameter(600, 2, kParameterPlain, true, true, 0, 127, 119, "Tempo", true);
  set.AddParameter(600, 2, kParameterPlain, true, true, 0, 9, 0, "Other", true);  // kept first
  set.AddSwitchParameter(601, 65535, true, true, true, "On");
  set.AddListParameter(602, 4, true, true, 0, "Excitator Type", {"Bow", "Hammer", "Plectrum"});
  const VekParameterDescriptor& tempo = set.FindDescriptor({600, 2});
  EXPECT_EQ(tempo.name, "Tempo");
  EXPECT_EQ(tempo.range, 127.0f);
  EXPECT_EQ(tempo.default_value, 119.0f);
  const VekParameterDescriptor& on = set.FindDescriptor({601, 65535});
  EXPECT_EQ(on.kind, kParameterSwitch);
  EXPECT_EQ(on.default_value, 1.0f);
  const VekParameterDescriptor& list = set.FindDescriptor({602, 4});
  EXPECT_EQ(list.minimum, 0.0f);
  EXPECT_EQ(list.maximum, 2.0f);
  EXPECT_EQ(list.range, 2.0f);
  ASSERT_EQ(list.value_names.size(), 3u);
  // Registered in the order they were added (twice for the repeated key, as it was asked).
  ASSERT_EQ(set.registered.size(), 4u);
  EXPECT_EQ(set.registered[2], (VekParameterKey{601, 65535}));
  EXPECT_EQ(set.registered[3], (VekParameterKey{602, 4}));
}

TEST_F(VekParameterSetTest, NamesFitTheLengthAskedFor) {
  set.AddParameter(166, 1, kParameterPlain, true, true, 0, 3, 0,
                   "Body Size\nBodySize\nBdSz\nBSz", false);
  for (auto [length, expected] : std::vector<std::pair<int, const char*>>{
           {24, "Body Size"}, {8, "BodySize"}, {4, "BdSz"}, {3, "BSz"}, {2, "BS"}, {0, ""}}) {
    char buffer[32];
    std::memset(buffer, 'x', sizeof buffer);
    set.GetName({166, 1}, buffer, length);
    EXPECT_STREQ(buffer, expected) << length;
  }
  char buffer[4];
  EXPECT_THROW(set.GetName({1, 1}, buffer, 3), ParamNotFoundException);
}

TEST_F(VekParameterSetTest, DisplayTextFromTheDescriptor) {
  set.AddSwitchParameter(601, 1, true, true, false, "Switch");
  set.AddListParameter(602, 4, true, true, 0, "Type", {"Bow", "Hammer", "Plectrum"});
  set.AddParameter(603, 1, kParameterPlain, true, true, 0, 127, 64, "Level", true);
  synth.positions[{601, 1}] = 0.3f;
  EXPECT_EQ(Display({601, 1}), "On");
  synth.positions[{601, 1}] = 0.0f;
  EXPECT_EQ(Display({601, 1}), "Off");
  synth.positions[{602, 4}] = 1.0f;
  EXPECT_EQ(Display({602, 4}), "Hammer");
  // A position without a name shows nothing, never what the buffer held.
  synth.positions[{602, 4}] = 5.0f;
  EXPECT_EQ(Display({602, 4}), "");
  synth.positions[{602, 4}] = -1.0f;
  EXPECT_EQ(Display({602, 4}), "");
  synth.positions[{603, 1}] = 99.7f;
  EXPECT_EQ(Display({603, 1}), "99");
  char tiny[3];
  set.GetDisplayText({603, 1}, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "99");
  set.GetDisplayText({602, 4}, tiny, 0);  // no room: nothing written
  EXPECT_THROW(Display({9, 9}), ParamNotFoundException);
}

TEST_F(VekParameterSetTest, ValuesGoStraightToTheSynthWithTheMarkedBit) {
  set.SetValue({static_cast<int>(0x80000000u | 605u), 3}, 42);
  ASSERT_EQ(synth.set_calls.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(synth.set_calls[0].module_id), 0x80000000u | 605u);
  EXPECT_EQ(synth.set_calls[0].position, 42);
  synth.positions[{605, 3}] = 12.0f;
  EXPECT_EQ(set.GetValue({605, 3}), 12.0f);
  set.SetSynth(nullptr);
  EXPECT_EQ(set.GetValue({605, 3}), 0.0f);
  set.SetValue({605, 3}, 1);
  EXPECT_EQ(synth.set_calls.size(), 1u);
}

TEST(VekParameterSetRounding, HalfAwayFromZero) {
  for (auto [in, out] : std::vector<std::pair<float, float>>{
           {2.5f, 3.0f}, {-2.5f, -3.0f}, {2.4f, 2.0f}, {-2.4f, -2.0f}, {0.0f, 0.0f}}) {
    EXPECT_EQ(VekParameterSet::RoundValue(in), out) << in;
  }
}

class NullParameterSetUI : public VekParameterSetUI {
 public:
  using VekParameterSetUI::VekParameterSetUI;
  void BeginEdit(const VekParameterKey&) override {}
  void PerformEdit(const VekParameterKey&, int) override {}
  void EndEdit(const VekParameterKey&) override {}
  void DrainQueue() override {}
};

TEST(VekParameterSetQueue, TheSynthQueueHoldsTenThousandMessages) {
  HeadlessParameterSet set;
  NullParameterSetUI ui(&set);
  const t_message message = message_make(message_int, 1, 600, 5);
  for (int i = 0; i < KivSimpleSynthQueue::kCapacity; ++i) ASSERT_TRUE(ui.PostToSynth(message));
  EXPECT_FALSE(ui.PostToSynth(message));
  t_message popped;
  ASSERT_TRUE(set.GetSynthQueue().Pop(&popped));
  EXPECT_EQ(popped.module_id, 600);
}

}  // namespace
