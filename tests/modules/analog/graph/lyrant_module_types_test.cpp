/*
 * Checks the catalogue of module types that one registration call puts into a repository: their
 * order, display texts and message lists. Each test registers into its own empty or prepared
 * repository and then looks types up by index or by name, and messages by position or by id. The
 * entries are descriptions only, with no creator, parameters or ports. Registration must also
 * leave existing types as they are, so that calling it again is harmless.
 */
#include "modules/analog/graph/lyrant_module_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "modular/type_repository.h"

namespace {

// Position matters here: entry i is compared with the type at index i, so a type added in the
// middle shifts all that follow.
const std::vector<std::string> kTypeOrder = {
    "transport", "pm_effect_wrapper", "pm_sync_chorus", "sync_ping_pong_delay",
    "reverberator", "volume", "recorder", "pm_polyvkey", "pm_voltage_vibrato", "portamento",
    "pm_multimode_filter", "pm_sync_lfo", "pm_vadsr", "distortion", "eq_3band",
    "lyrant_body", "soundboard", "string_machine"};

TEST(LyrantModuleTypes, RegistersEighteenTypesWith178Messages) {
  CTypeRepository repository;
  lyrant_register_module_types(&repository);
  ASSERT_EQ(repository.GetCategoryCount(), 1);
  const CCategory* category = repository.FindCategory("Lyrant");
  ASSERT_NE(category, nullptr);
  ASSERT_EQ(category->GetModuleTypeCount(), 18);
  ASSERT_EQ(repository.GetModuleTypeCount(), 18);
  int messages = 0;
  for (int i = 0; i < 18; ++i) {
    const CModuleType* type = repository.GetModuleType(i);
    EXPECT_EQ(type->GetName(), kTypeOrder[i]);
    // Compares pointers: the category and the repository list the same objects in the same order,
    // not copies.
    EXPECT_EQ(category->GetModuleType(i), type);
    EXPECT_STREQ(type->GetDisplayName(), type->GetSecondDisplayName());
    EXPECT_STREQ(type->GetHelp(), "");
    EXPECT_EQ(type->GetCreator(), nullptr);
    EXPECT_EQ(type->GetDescription(), nullptr);
    EXPECT_EQ(type->GetParameterCount(), 0);
    // Neither count is expected to be negative, so a sum of 0 means no inputs and no outputs.
    EXPECT_EQ(type->GetInputCount() + type->GetOutputCount(), 0);
    for (int flag = 1; flag <= 10; ++flag) EXPECT_FALSE(type->GetFlag(flag));
    // Display names are unique within a type.
    std::set<std::string> names;
    // A set drops repeats, so a size below the message count reveals a name used twice. The same
    // name in two types is allowed, as with On/Off.
    for (int m = 0; m < type->GetMessageCount(); ++m) names.insert(type->GetMessage(m)->GetName());
    EXPECT_EQ(names.size(), static_cast<size_t>(type->GetMessageCount())) << type->GetName();
    messages += type->GetMessageCount();
  }
  // The total guards types whose own counts are not listed: the seven counted in the next test
  // make 112, which leaves 66 for the other eleven.
  EXPECT_EQ(messages, 178);
}

TEST(LyrantModuleTypes, ExactTexts) {
  CTypeRepository repository;
  lyrant_register_module_types(&repository);
  struct Case {
    const char* type;
    int id;
    const char* name;
    const char* help;
  };
  // Texts are compared character by character, so the trailing space in some names counts. The ids
  // are not consecutive and mean something only within their type: 7 is one message in the
  // transport and another in the keyboard.
  const Case cases[] = {
      {"string_machine", 128, "Excitator Param 1 Kbd ", ""},
      {"string_machine", 130, "Excitator Param 1 Vel ", ""},
      {"string_machine", 139, "Excitator Velocity Vel Inv", ""},
      {"string_machine", 106, "Pickup Position", ""},
      {"pm_multimode_filter", 65535, "On/Off", ""},
      {"distortion", 65535, "On/Off", "Set module on/off"},
      {"transport", 7, "Tap Tempo", ""},
      {"pm_sync_chorus", 17, "Mix", "Set the dry/wet ratio"},
      {"pm_polyvkey", 5, "Mode (Mono/Poly)",
       "Select the keyboard mode: monophonic or polyphonic"},
      {"pm_polyvkey", 7, "Unisson", ""},
      {"pm_polyvkey", 143, "Arp Latch", ""},
      {"lyrant_body", 1, "Body Type", "Set the body's type"},
      {"soundboard", 3, "Body Low Damping", "Set the body's low frequency decay time"},
      {"eq_3band", 6, "Mid Q", "Set the middle Q"},
      {"recorder", 11, "Load", "Change the name of the file"},
      {"portamento", 3, "Mode (Proportional/Constant)", ""},
  };
  for (const Case& c : cases) {
    const CModuleType* type = repository.FindModuleType(c.type);
    ASSERT_NE(type, nullptr) << c.type;
    // Looks up by id, not by position in the list; a missing id gives null, which is ruled out
    // before the texts are read.
    const CMessage* message = type->FindMessage(c.id);
    ASSERT_NE(message, nullptr) << c.type << " " << c.id;
    EXPECT_STREQ(message->GetName(), c.name);
    EXPECT_STREQ(message->GetHelp(), c.help);
  }
  // The internal type name is the lookup key, while the display name is what a user reads; the two
  // can differ completely.
  const struct {
    const char* type;
    const char* display;
    int count;
  } types[] = {{"transport", "Clock", 4},          {"volume", "Output Level", 1},
               {"lyrant_body", "Body - Part I", 2}, {"soundboard", "Body - Part II", 5},
               {"pm_vadsr", "Filter Env", 7},       {"pm_polyvkey", "Keyboard", 35},
               {"string_machine", "String and Excitators", 58}};
  for (const auto& t : types) {
    const CModuleType* type = repository.FindModuleType(t.type);
    EXPECT_STREQ(type->GetDisplayName(), t.display);
    EXPECT_EQ(type->GetMessageCount(), t.count) << t.type;
  }
  // Message order is the listed one.
  const CModuleType* keyboard = repository.FindModuleType("pm_polyvkey");
  // Position and id are separate numbers: position 0 holds id 10 and position 11 holds id 136, so
  // sorting the list by id would break this.
  EXPECT_EQ(keyboard->GetMessage(0)->GetId(), 10);
  EXPECT_EQ(keyboard->GetMessage(11)->GetId(), 136);
}

TEST(LyrantModuleTypes, ExistingTypesAreLeftAlone) {
  CTypeRepository repository;
  // The name is taken beforehand in another category, which shows that the check for an existing
  // type covers the whole repository.
  CModuleType* volume = repository.AddCategory("Other")->AddModuleType("volume");
  volume->SetNames("Mine", "Mine", "help");
  lyrant_register_module_types(&repository);
  // The existing type plus 17 new ones make 18; a second volume would give 19.
  EXPECT_EQ(repository.GetModuleTypeCount(), 18);
  EXPECT_EQ(repository.FindCategory("Lyrant")->GetModuleTypeCount(), 17);
  EXPECT_STREQ(volume->GetDisplayName(), "Mine");
  // The existing type is not filled in either: it gets none of the messages that a newly
  // registered volume would have.
  EXPECT_EQ(volume->GetMessageCount(), 0);

  lyrant_register_module_types(&repository);  // again: nothing changes
  EXPECT_EQ(repository.GetCategoryCount(), 2);
  EXPECT_EQ(repository.GetModuleTypeCount(), 18);
  // An unchanged count of types would not show messages appended twice; this would then read 8.
  EXPECT_EQ(repository.FindModuleType("transport")->GetMessageCount(), 4);
}

}  // namespace
