/*
 * Copies the general preferences from the registry into plain fields and, on Apply, writes them
 * back, passes two of them to the window and saves. Nothing is stored between construction and
 * Apply, so dropping the object discards the edits.
 */
#include "vek/preferences_data.h"

#include <cstdlib>

#include "kiv/services/kiv_registry.h"
#include "vek/vek_registry.h"

PreferencesData::PreferencesData(PreferencesWindow* window, SynthDocument* document)
    : window(window), document(document) {
  kiv_get_enable_tooltips(tooltips);
  VekRegistry::GetLoadDirty(load_dirty);
  VekRegistry::GetExitDirty(exit_dirty);
  VekRegistry::GetAutoStrum(auto_strum);
  VekRegistry::GetResponsiveness(responsiveness);
  VekRegistry::GetPitchBendRange(pitch_bend_range);
  int splitter = 0;
  VekRegistry::GetVSplitter(splitter);
  browser_width = std::abs(splitter);
  browser_shown = splitter >= 0;
  VekRegistry::GetMidiLibraryPath(midi_library_path);
  bool too_small = true;
  bool too_large = true;
  VekRegistry::GetWarnWindowTooSmall(too_small);
  VekRegistry::GetWarnWindowTooLarge(too_large);
  // Two equal flags give on or off; one on and one off gives mixed, which Apply skips so that both
  // keep their stored values.
  window_warnings = too_small != too_large ? kWarningsMixed : too_small ? kWarningsOn : kWarningsOff;
}

bool PreferencesData::Apply() {
  kiv_set_enable_tooltips(tooltips);
  if (window) window->EnableTooltips(tooltips);
  VekRegistry::SetResponsiveness(responsiveness);
  if (window) window->SetRefreshPeriod(VekRegistry::GetRefreshPeriod());
  VekRegistry::SetLoadDirty(load_dirty);
  VekRegistry::SetExitDirty(exit_dirty);
  VekRegistry::SetAutoStrum(auto_strum);
  VekRegistry::SetPitchBendRange(pitch_bend_range);
  VekRegistry::SetMidiLibraryPath(midi_library_path);
  // The sign carries the visibility: a width of 240 is stored as 240 when shown and as -240 when
  // hidden.
  VekRegistry::SetVSplitter(browser_shown ? browser_width : -browser_width);
  if (window_warnings == kWarningsOff || window_warnings == kWarningsOn) {
    VekRegistry::SetWarnWindowTooLarge(window_warnings == kWarningsOn);
    VekRegistry::SetWarnWindowTooSmall(window_warnings == kWarningsOn);
  }
  kiv_registry_save();
  return true;
}
