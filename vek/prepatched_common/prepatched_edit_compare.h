#pragma once
// Edit and compare: the user switches between the preset as edited and the preset as stored,
// and back. While comparing, the edited state is kept as text; editing the compared preset and
// switching back returns to the edited state and loses that second edit.

#include <string>

// What edit and compare needs of a document.
class PrepatchedCompareSubject {
 public:
  virtual ~PrepatchedCompareSubject() = default;

  virtual bool IsComparing() const = 0;
  virtual void SetComparing(bool comparing) = 0;
  virtual bool IsPresetDirty() const = 0;
  virtual void SetPresetDirty(bool dirty) = 0;
  // The edited state kept while comparing.
  virtual std::string& EditedText() = 0;
  // The stored preset to compare with: the saved preset text, else the preset row's source;
  // empty when there is none.
  virtual std::string GetCompareTarget() = 0;
  // Reads a preset text into the synth (false when it fails, with a warning shown).
  virtual bool LoadPresetText(const std::string& text, bool remember) = 0;
  // The synth's current state as preset text.
  virtual bool SavePresetText(std::string& text, bool remember) = 0;
  // Tells the observers that comparing went on or off.
  virtual void PostEditCompare(bool on) = 0;
};

// One press of the edit/compare switch:
// - comparing an unedited stored preset: back to the edited state, which is dirty;
// - an edited preset, not comparing: keep the edited state and load the stored preset (with no
//   stored preset to compare with, comparing goes off again);
// - otherwise comparing goes off, and when it was on (the stored preset was edited meanwhile)
//   the edited state comes back, dirty: the edit made while comparing is lost.
void prepatched_toggle_compare(PrepatchedCompareSubject& subject);
