#pragma once
// The application's preferences in the process-wide settings object: typed getters and setters
// with their defaults and limits, and the paths derived from the installation and the user's
// application-data folders. A setter changes the settings cache; the values reach the registry
// when the cache is saved (kiv_registry_save).
//
// Each host form's settings class mixes this section in beside the other sections, all over the
// one virtual KivRegistry base. The operations reach the process's object themselves; without a
// process registry (or without this section) getters give the defaults and setters fail.

#include <string>

#include "kiv/services/kiv_registry.h"

class VekRegistry : public virtual KivRegistry {
 public:
  // The process's settings object as this section, null when it has none.
  static VekRegistry* Instance();

  // Getters answer true; the output holds the stored value, within its limits, or the default.
  // "VSplitter": the browser's width in pixels, negative while the browser is hidden; below -600
  // reads -600, -79..-1 reads -80, 0..79 reads 80, above 600 reads 600 (default 240).
  static bool GetVSplitter(int& width);
  // "Default_Instrument": the instrument opened at start (0: none; a negative value reads 0).
  static bool GetDefaultInstrument(int& id);
  static bool GetExportSubItems(bool& value);  // default true
  static bool GetLoadDirty(bool& value);       // default true
  static bool GetExitDirty(bool& value);       // default true
  static bool GetAutoStrum(bool& value);       // default true
  static bool GetWarnWindowTooSmall(bool& value);  // default true
  static bool GetWarnWindowTooLarge(bool& value);  // default true
  static bool GetPitchBendRange(int& semitones);   // default 1
  // Default (also for an empty text): the installation folder + "MIDI Library".
  static bool GetMidiLibraryPath(std::string& path);
  // 1..10; a value outside reads 8.
  static bool GetResponsiveness(int& value);
  static bool GetRestoreFactory(bool& value);  // default false

  // Setters answer the settings cache's result. Values are brought within the limits above
  // ("Responsiveness" to 1..10).
  static bool SetVSplitter(int width);
  static bool SetDefaultInstrument(int id);
  static bool SetExportSubItems(bool value);
  static bool SetLoadDirty(bool value);
  static bool SetExitDirty(bool value);
  static bool SetAutoStrum(bool value);
  static bool SetWarnWindowTooSmall(bool value);
  static bool SetWarnWindowTooLarge(bool value);
  static bool SetPitchBendRange(int semitones);
  static bool SetMidiLibraryPath(const std::string& path);
  static bool SetResponsiveness(int value);
  static bool SetRestoreFactory(bool value);
  // "WindowX" 0..600 and then, when that was stored, "WindowY" 0..450.
  static bool SetWindowPosition(int x, int y);
  // "WindowWidth" 128..2000 and then, when that was stored, "WindowHeight" 64..1500.
  static bool SetWindowSize(int width, int height);

  // The GUI refresh period in milliseconds for the stored "Responsiveness" (8 gives 50).
  static int GetRefreshPeriod();
  static int RefreshPeriodFor(int responsiveness);
  // The installation folder + "Manual.pdf"; false without an installation folder.
  static bool GetManualPath(std::string& path);
  // The user's application-data folder of the product + "<application name>.qdb"; false when
  // that folder or the application name is not available.
  static bool GetUserDatabasePath(std::string& path);

  // The limits GetVSplitter and SetVSplitter apply.
  static int ClampVSplitter(int width);
};
