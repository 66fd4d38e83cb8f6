#include "vek/prepatched_common/prepatched_edit_compare.h"

void prepatched_toggle_compare(PrepatchedCompareSubject& subject) {
  const bool comparing = subject.IsComparing();
  const bool dirty = subject.IsPresetDirty();
  if (comparing && !dirty) {
    subject.PostEditCompare(false);
    subject.LoadPresetText(subject.EditedText(), false);
    subject.SetComparing(false);
    subject.SetPresetDirty(true);
    return;
  }
  if (!comparing && dirty) {
    subject.PostEditCompare(true);
    subject.SetComparing(true);
    subject.SavePresetText(subject.EditedText(), false);
    const std::string target = subject.GetCompareTarget();
    if (!target.empty() && subject.LoadPresetText(target, false)) {
      subject.SetPresetDirty(false);
      return;
    }
    // Nothing stored to compare with (or it would not load): the edited state stays.
    subject.SetComparing(false);
    subject.PostEditCompare(false);
    return;
  }
  subject.PostEditCompare(false);
  if (comparing && !subject.EditedText().empty() &&
      subject.LoadPresetText(subject.EditedText(), false)) {
    // The edited state is back; it differs from the stored preset as in the first case.
    subject.SetPresetDirty(true);
  }
  subject.SetComparing(false);
}
