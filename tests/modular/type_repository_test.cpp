/*
 * Builds small repositories of categories and module types and checks who owns, finds and removes
 * what. Categories nest, and each type is added through a category but also registered with the
 * repository, whose count and lookup span all levels. The later tests take a single type through
 * its names, slots, parameters, messages, flags, creator and description. Types and categories are
 * used through plain pointers, which go stale once their category is deleted.
 */
#include "modular/type_repository.h"

#include <gtest/gtest.h>

#include "modular/modular.h"

namespace {

// Passes the header straight to module_create, which gives the type a creator whose pointer can be
// compared and which builds a real module.
t_module* MakePlain(const char* header) { return module_create(header); }

TEST(TypeRepository, CategoriesAndTypes) {
  CTypeRepository repository;
  EXPECT_TRUE(repository.Init());
  CCategory* synths = repository.AddCategory("Synths");
  // Adding a name that exists returns the category already there, so after three calls the count
  // is 2.
  EXPECT_EQ(repository.AddCategory("Synths"), synths);
  CCategory* effects = repository.AddCategory("Effects");
  EXPECT_EQ(repository.GetCategoryCount(), 2);
  EXPECT_EQ(repository.FindCategory("Effects"), effects);
  EXPECT_EQ(repository.FindCategory("effects"), nullptr);  // exact and case-sensitive
  EXPECT_EQ(repository.GetCategory(2), nullptr);
  CCategory* sub = synths->AddCategory("Sub");
  EXPECT_EQ(synths->AddCategory("Sub"), sub);
  EXPECT_EQ(sub->GetParent(), synths);
  EXPECT_EQ(repository.FindCategory("Sub"), nullptr);  // top level only

  CModuleType* filter = synths->AddModuleType("filter");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->GetCategory(), synths);
  CModuleType* lfo = sub->AddModuleType("lfo");
  // Type names are unique across the whole repository, not per category. The refused call must
  // leave no half-added type behind, which the next two counts check.
  EXPECT_EQ(effects->AddModuleType("filter"), nullptr);  // the name exists in another category
  EXPECT_EQ(effects->GetModuleTypeCount(), 0);
  EXPECT_EQ(synths->GetModuleTypeCount(), 1);
  EXPECT_EQ(repository.GetModuleTypeCount(), 2);
  EXPECT_EQ(repository.FindModuleType("lfo"), lfo);
  // The repository lists types in the order they were added, whatever their depth: filter from the
  // top level is 0, lfo from the sub-category is 1.
  EXPECT_EQ(repository.GetModuleType(0), filter);
  EXPECT_EQ(repository.GetModuleType(1), lfo);
  EXPECT_EQ(repository.GetModuleType(2), nullptr);
  EXPECT_EQ(repository.GetModuleType(-1), nullptr);
  EXPECT_EQ(synths->GetModuleType(1), nullptr);

  // A removed type stays registered.
  synths->RemoveModuleType("filter");
  synths->RemoveModuleType("nothing");
  EXPECT_EQ(synths->GetModuleTypeCount(), 0);
  EXPECT_EQ(repository.FindModuleType("filter"), filter);
  // The type outlives its place in the category, so code that holds a type must expect a null
  // category.
  EXPECT_EQ(filter->GetCategory(), nullptr);

  // A destroyed category takes its types (and its sub-categories' types) along.
  effects->AddModuleType("chorus");
  // Deleting a category also takes it off the repository's list, so the count falls from 2 to 1.
  // The effects pointer must not be used after this.
  delete effects;
  EXPECT_EQ(repository.FindModuleType("chorus"), nullptr);
  EXPECT_EQ(repository.GetCategoryCount(), 1);
  delete sub;
  EXPECT_EQ(repository.FindModuleType("lfo"), nullptr);
  EXPECT_EQ(synths->GetCategoryCount(), 0);
  // Only filter is left: it had been removed from its category before, so no deleted category took
  // it along.
  EXPECT_EQ(repository.GetModuleTypeCount(), 1);
}

TEST(TypeRepository, ModuleTypeMembers) {
  CTypeRepository repository;
  CModuleType* type = repository.AddCategory("Lyrant")->AddModuleType("volume");
  EXPECT_EQ(type->GetDisplayName(), nullptr);
  type->SetNames("Output Level", "Level", "");
  EXPECT_STREQ(type->GetDisplayName(), "Output Level");
  EXPECT_STREQ(type->GetSecondDisplayName(), "Level");
  EXPECT_STREQ(type->GetHelp(), "");
  const char* stored = type->GetDisplayName();
  // The type's own stored string comes back as the new name. The next check compares addresses,
  // not text, so SetNames must neither free nor replace that string.
  type->SetNames(stored, nullptr, "help");  // the stored pointer is kept as it is
  EXPECT_EQ(type->GetDisplayName(), stored);
  EXPECT_EQ(type->GetSecondDisplayName(), nullptr);

  EXPECT_STREQ(type->AddInputName("in"), "in");
  // A null name still takes up a slot, so the count is 2. Index 1 then returns null for the
  // unnamed input and index 2 returns null for being out of range; only the count tells them
  // apart.
  type->AddInputName(nullptr);
  type->AddOutputName("left");
  type->AddOutputName("right");
  EXPECT_EQ(type->GetInputCount(), 2);
  EXPECT_EQ(type->GetInputName(1), nullptr);
  EXPECT_EQ(type->GetInputName(2), nullptr);
  type->RemoveOutputName(0);
  // An index past the end is ignored. The removal before it moved "right" down from 1 to 0.
  type->RemoveOutputName(5);
  EXPECT_EQ(type->GetOutputCount(), 1);
  EXPECT_STREQ(type->GetOutputName(0), "right");

  CParameter* gain = type->AddFloatParameter("gain", -1.5f, 2.5f, 0.5f, 7);
  CParameter* mode = type->AddIntParameter("mode", 1, 9, 4, 2);
  EXPECT_EQ(gain->IsFloat(), 1);
  EXPECT_FLOAT_EQ(gain->GetFloatMin(), -1.5f);
  EXPECT_FLOAT_EQ(gain->GetFloatDefault(), 0.5f);
  EXPECT_FLOAT_EQ(gain->GetFloatMax(), 2.5f);
  // Getters of the other kind return 0 instead of a converted value, so callers need to ask
  // IsFloat first.
  EXPECT_EQ(gain->GetIntMax(), 0);
  EXPECT_EQ(gain->GetExtra(), 7);
  EXPECT_EQ(mode->IsFloat(), 0);
  EXPECT_EQ(mode->GetIntMin(), 1);
  EXPECT_EQ(mode->GetIntDefault(), 4);
  EXPECT_EQ(mode->GetIntMax(), 9);
  EXPECT_EQ(mode->GetFloatMax(), 0.0f);
  type->RemoveParameter(0);
  EXPECT_EQ(type->GetParameter(0), mode);

  CMessage* first = type->AddMessage(5, "Volume", "Set the volume");
  type->AddMessage(6, "Pan", nullptr);
  // Ids may repeat. Both searches return the earliest message with id 5, and once that one is
  // removed the search finds "Again".
  type->AddMessage(5, "Again", "");
  EXPECT_EQ(type->FindMessage(5), first);
  EXPECT_EQ(type->FindMessageByIndexWalk(5), first);
  EXPECT_EQ(type->FindMessage(7), nullptr);
  EXPECT_EQ(type->FindMessageByIndexWalk(7), nullptr);
  EXPECT_EQ(type->GetMessage(1)->GetHelp(), nullptr);
  first->SetName("Level");
  EXPECT_STREQ(type->GetMessage(0)->GetName(), "Level");
  type->RemoveMessage(0);
  EXPECT_STREQ(type->FindMessage(5)->GetName(), "Again");

  for (int flag = 1; flag <= 10; ++flag) EXPECT_FALSE(type->GetFlag(flag));
  type->SetFlag2();
  type->SetFlag(10);
  // Flags run from 1 to 10; setting 11 does nothing and reading it gives false.
  type->SetFlag(11);
  EXPECT_TRUE(type->GetFlag2());
  EXPECT_TRUE(type->GetFlag10());
  EXPECT_FALSE(type->GetFlag1());
  EXPECT_FALSE(type->GetFlag(11));

  // Without a creator CreateModule returns null, even for a usable header.
  EXPECT_EQ(type->CreateModule("0 0 Volume"), nullptr);
  type->SetCreator(MakePlain);
  EXPECT_EQ(type->GetCreator(), MakePlain);
  t_module* module = type->CreateModule("1 2 Volume");
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->instance_name, "Volume");
  // The type doesn't keep the modules it creates, so the test has to destroy this one.
  module_destroy_tree(module);
}

TEST(TypeRepository, DescriptionKeepsItsTextAndScannedForm) {
  CTypeRepository repository;
  CModuleType* type = repository.AddCategory("Lyrant")->AddModuleType("filter");
  type->SetDescription("WIDTH 200\nKNOB cutoff 10, 20, 30, 40, 1\n");
  EXPECT_STREQ(type->GetDescription(), "WIDTH 200\nKNOB cutoff 10, 20, 30, 40, 1\n");
  ASSERT_NE(type->GetParsedDescription(), nullptr);
  EXPECT_EQ(type->GetParsedDescription()->width, 200);
  EXPECT_EQ(type->GetParsedDescription()->entries.at(0).name, "cutoff");
  // The failed scan must also drop the earlier scanned form, or the new text would stand beside
  // the old width of 200.
  type->SetDescription("WIDTH\n");  // does not scan: the text stays, without a scanned form
  EXPECT_STREQ(type->GetDescription(), "WIDTH\n");
  EXPECT_EQ(type->GetParsedDescription(), nullptr);
  type->SetDescription("");
  EXPECT_EQ(type->GetDescription(), nullptr);
  EXPECT_EQ(type->GetParsedDescription(), nullptr);
}

}  // namespace
