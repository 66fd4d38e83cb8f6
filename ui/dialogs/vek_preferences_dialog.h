#pragma once
// The General Preferences dialog over a preferences snapshot: the load warning, the pitch-bend
// range and the responsiveness. OK stores what the dialog shows and applies the snapshot; a
// pitch-bend range the list cannot show stays as it was unless the user picks one.

#include "kiv/core/kiv_interaction.h"

class PreferencesData;

class VekPreferencesDialog {
 public:
  VekPreferencesDialog(KivWindowHandle owner, PreferencesData* snapshot)
      : owner_(owner), snapshot_(snapshot) {}

  // Runs the dialog; false only when it could not be made.
  bool DoModal();
  // IDOK when the snapshot was applied, IDCANCEL when nothing was written.
  int GetResult() const { return result_; }

  KivWindowHandle GetOwner() const { return owner_; }
  PreferencesData* GetSnapshot() const { return snapshot_; }

 private:
  KivWindowHandle owner_;
  PreferencesData* snapshot_;
  int result_ = 0;
};
