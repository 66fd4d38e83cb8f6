/*
 * Drives prepatched_toggle_compare against an in-memory document and checks the state it leaves
 * and the on/off notices it posts. The toggle reaches the document through the
 * PrepatchedCompareSubject overrides, which share plain public fields that the tests set up and
 * read back. From an edited preset, one call parks the synth's text in the edited buffer and loads
 * the stored one; the next call brings the parked text back.
 */
#include "vek/prepatched_common/prepatched_edit_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A document reduced to what edit and compare touches: the synth's state is a text, and loading
// a text clears the dirty flag as the document's preset loading does.
class FakeDocument : public PrepatchedCompareSubject {
 public:
  std::string synth = "stored";
  std::string saved = "stored";
  bool comparing = false;
  bool dirty = false;
  std::string edited;
  // Keeps each notice in order, so a test also sees an on that is followed by an off within one
  // call.
  std::vector<bool> posted;

  // Raising dirty matters: with the flag down, a toggle does not enter compare.
  void Edit(const std::string& state) {
    synth = state;
    dirty = true;
  }

  bool IsComparing() const override { return comparing; }
  void SetComparing(bool value) override { comparing = value; }
  bool IsPresetDirty() const override { return dirty; }
  void SetPresetDirty(bool value) override { dirty = value; }
  // Returned by reference, so what the toggle writes lands in the field the tests read.
  std::string& EditedText() override { return edited; }
  std::string GetCompareTarget() override { return saved; }
  bool LoadPresetText(const std::string& text, bool) override {
    synth = text;
    dirty = false;
    return true;
  }
  bool SavePresetText(std::string& text, bool) override {
    text = synth;
    return true;
  }
  void PostEditCompare(bool on) override { posted.push_back(on); }
};

TEST(PrepatchedEditCompare, AnUneditedPresetOnlySaysCompareIsOff) {
  FakeDocument document;
  prepatched_toggle_compare(document);
  EXPECT_EQ(document.posted, std::vector<bool>{false});
  EXPECT_FALSE(document.comparing);
  EXPECT_FALSE(document.dirty);
  EXPECT_EQ(document.synth, "stored");
}

TEST(PrepatchedEditCompare, SwitchesBetweenTheEditedAndTheStoredPreset) {
  FakeDocument document;
  document.Edit("edited");
  prepatched_toggle_compare(document);
  EXPECT_TRUE(document.comparing);
  EXPECT_FALSE(document.dirty);
  EXPECT_EQ(document.synth, "stored");
  EXPECT_EQ(document.edited, "edited");

  // Loading "edited" back clears dirty, so the flag has to be raised after that load for the check
  // below to hold.
  prepatched_toggle_compare(document);
  EXPECT_FALSE(document.comparing);
  EXPECT_TRUE(document.dirty);
  EXPECT_EQ(document.synth, "edited");
  EXPECT_EQ(document.posted, (std::vector<bool>{true, false}));
}

TEST(PrepatchedEditCompare, AnEditWhileComparingIsLost) {
  FakeDocument document;
  document.Edit("first edit");
  prepatched_toggle_compare(document);
  // Changes only the synth's text; the buffer still holds "first edit", which the next toggle
  // loads.
  document.Edit("second edit");
  prepatched_toggle_compare(document);
  EXPECT_FALSE(document.comparing);
  EXPECT_EQ(document.synth, "first edit");
  EXPECT_TRUE(document.dirty);  // the edited state differs from the stored preset
  EXPECT_EQ(document.posted, (std::vector<bool>{true, false}));
}

TEST(PrepatchedEditCompare, NothingStoredToCompareWith) {
  FakeDocument document;
  // With an empty compare target, a single toggle posts on, then off, and ends with the edit still
  // in the synth.
  document.saved.clear();
  document.Edit("edited");
  prepatched_toggle_compare(document);
  EXPECT_FALSE(document.comparing);
  EXPECT_TRUE(document.dirty);
  EXPECT_EQ(document.synth, "edited");
  EXPECT_EQ(document.posted, (std::vector<bool>{true, false}));
}

}  // namespace
