#pragma once
// The snapshot of the general preferences that the preferences dialog edits: read from the
// settings when made, written back and saved by Apply.

#include <string>

class SynthDocument;

// What applying the preferences changes in the window that asked for them.
class PreferencesWindow {
 public:
  virtual ~PreferencesWindow() = default;
  virtual void EnableTooltips(bool enabled) = 0;
  // The refresh timer's new period in milliseconds.
  virtual void SetRefreshPeriod(int milliseconds) = 0;
  // The application object's plug-in flag.
  virtual bool IsPlugIn() const = 0;
};

class PreferencesData {
 public:
  // Values of both window warnings: both on, both off, or different (left as they are).
  static constexpr int kWarningsOff = 0;
  static constexpr int kWarningsOn = 1;
  static constexpr int kWarningsMixed = 2;

  // Reads "EnableTooltips", "Load_Dirty", "Exit_Dirty", "Auto_Strum", "Responsiveness",
  // "Pitch_Bend_Range", "VSplitter", "MidiLibraryPath", "WarnWindowTooSmall" and
  // "WarnWindowTooLarge". The window may be null (nothing of it is then changed).
  PreferencesData(PreferencesWindow* window, SynthDocument* document);

  bool IsPlugIn() const { return window && window->IsPlugIn(); }
  // Stores every value, updates the window's tooltips and refresh period, saves the registry;
  // true.
  bool Apply();

  PreferencesWindow* window;
  SynthDocument* document;
  bool tooltips = true;
  bool load_dirty = true;
  bool exit_dirty = true;
  bool auto_strum = true;
  int window_warnings = kWarningsOn;
  int responsiveness = 8;
  int pitch_bend_range = 1;
  int browser_width = 240;
  bool browser_shown = true;
  std::string midi_library_path;
};
