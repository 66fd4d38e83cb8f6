// The plug-in's configuration as the host's side reads it from the group NewPlugIn answers.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "tests/hosts/rtas/rtas_kit_side.h"

namespace {

// The identifier's bytes in the order they lie in memory.
std::string InMemory(uint32_t identifier) {
  // Copying the bytes instead of shifting them keeps the machine's own order: on a little-endian
  // machine 0x2056494B lies as 4B 49 56 20, which reads "KIV ".
  char bytes[4];
  std::memcpy(bytes, &identifier, sizeof bytes);
  return std::string(bytes, sizeof bytes);
}

// Loads the plug-in anew for each test; a failed load is fatal in SetUp, so the test body does not
// run.
class RtasConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(plug_in_.Load(LYRANT_RTAS_PLUGIN, &error)) << error;
  }
  CEffectGroup& Group() { return plug_in_.Group(); }

  RtasPlugIn plug_in_;
};

TEST_F(RtasConfigurationTest, AnswersEachIdentifierWithItsCharactersFirstInMemory) {
  struct Case {
    int32_t index;
    const char* characters;
    uint32_t value;
  };
  // The fourth character is a space, 0x20, and it is the value's highest byte.
  const Case cases[] = {{0, "KIV ", 0x2056494Bu},
                        {1, "LyRd", 0x6452794Cu},
                        {2, "rt11", 0x31317472u},
                        {3, "rt12", 0x32317472u},
                        {4, "rt22", 0x32327472u}};
  for (const Case& each : cases) {
    const uint32_t identifier = Group().GetIdentifier(each.index);
    EXPECT_EQ(identifier, each.value) << "index " << each.index;
    EXPECT_EQ(InMemory(identifier), each.characters) << "index " << each.index;
  }
  // The separate getter must agree with the identifier at index 0.
  EXPECT_EQ(Group().GetManufacturerID(), 0x2056494Bu);
  EXPECT_TRUE(RtasPlugIn::Reports().empty());
}

TEST_F(RtasConfigurationTest, AnyOtherIdentifierIndexIsReportedAndAnswersZero) {
  // 5 is the first index past the valid ones and -1 the last before them; the extremes catch
  // arithmetic on the index that would overflow.
  const int32_t indexes[] = {5, -1, 1000, INT32_MIN, INT32_MAX};
  for (int32_t index : indexes) EXPECT_EQ(Group().GetIdentifier(index), 0u) << index;
  const std::vector<RtasReport> reports = RtasPlugIn::Reports();
  // One report for each refused request, none merged or left out. It is fatal on a mismatch, so
  // the loop below runs only over a full set.
  ASSERT_EQ(reports.size(), std::size(indexes));
  for (const RtasReport& report : reports) {
    EXPECT_EQ(report.kind, kKitReportLogged);
    EXPECT_EQ(report.text, "Bad ID request");
  }
}

TEST_F(RtasConfigurationTest, NamesTheManufacturerAndTheProductWithItsNumberAndCapabilities) {
  EXPECT_STREQ(Group().GetManufacturerName(), "KIV");
  EXPECT_STREQ(Group().GetProductName(), "Lyrant ZR-3");
  EXPECT_EQ(Group().GetProductNumber(), 1);
  EXPECT_EQ(Group().GetCapabilities(), 14);
}

TEST_F(RtasConfigurationTest, SupportsMonoToMonoMonoToStereoAndStereoToStereoOnly) {
  const int32_t counts[] = {INT32_MIN, -1, 0, 1, 2, 3, 8, INT32_MAX};
  // All 64 pairs are tried, so a layout accepted by a loose comparison, such as 2 in and 1 out or
  // 0 in and 1 out, would show up.
  for (int32_t inputs : counts) {
    for (int32_t outputs : counts) {
      const bool supported = (inputs == 1 && outputs == 1) || (inputs == 1 && outputs == 2) ||
                             (inputs == 2 && outputs == 2);
      EXPECT_EQ(Group().SupportsLayout(inputs, outputs), supported)
          << inputs << " in, " << outputs << " out";
    }
  }
}

TEST_F(RtasConfigurationTest, HasOneEffectTypePerLayoutUnderTheProductIdentifier) {
  struct Expected {
    uint32_t type_id;
    int32_t inputs;
    int32_t outputs;
  };
  const Expected expected[] = {
      {0x31317472u, 1, 1}, {0x32317472u, 1, 2}, {0x32327472u, 2, 2}};
  // The loop below indexes three expected entries, so a different count stops the test here.
  ASSERT_EQ(Group().CountEffectTypes(), 3);
  for (int32_t index = 0; index < 3; ++index) {
    // Cleared on each round, so a field the call leaves unwritten reads as zero and not as the
    // previous type's value.
    RtasEffectType type{};
    ASSERT_TRUE(Group().GetEffectType(index, &type));
    EXPECT_EQ(type.type_id, expected[index].type_id) << index;
    EXPECT_EQ(type.product_id, 0x6452794Cu) << index;
    EXPECT_EQ(type.inputs, expected[index].inputs) << index;
    EXPECT_EQ(type.outputs, expected[index].outputs) << index;
  }
  // The indexes on either side of the valid range, 0 to 2, must be refused.
  RtasEffectType none{};
  EXPECT_FALSE(Group().GetEffectType(3, &none));
  EXPECT_FALSE(Group().GetEffectType(-1, &none));
}

TEST_F(RtasConfigurationTest, WantsMidiInputAndHasTwoOutputChannels) {
  EXPECT_EQ(Group().WantsMidiInput(), 1);
  EXPECT_EQ(Group().GetOutputChannelCount(), 2);
}

TEST_F(RtasConfigurationTest, AnIdentifierThatIsNoEffectTypeMakesNoInstanceAndLoadsNothing) {
  EXPECT_EQ(plug_in_.Create(0x12345678u), nullptr);
  EXPECT_EQ(plug_in_.Create(Group().GetIdentifier(1)), nullptr);  // the product's, not a type's
  EXPECT_EQ(plug_in_.Create(0), nullptr);
  // The refusal has to come before the support file is loaded, or a rejected identifier would
  // leave it in the process.
  EXPECT_FALSE(rtas_support_loaded(LYRANT_RTAS_PLUGIN));
  // Unlike a bad identifier index, an unknown type is refused without a report.
  EXPECT_TRUE(RtasPlugIn::Reports().empty());
}

}  // namespace
