/*
 * Reads and writes the preferences through the process-wide settings object and builds the paths
 * that depend on the installation and user folders. The static methods fetch the object through
 * Instance on every access instead of keeping a pointer, and the small helpers above them deal
 * with its absence. Limits are applied by the individual methods, some on reading, some on writing
 * and some on both. The refresh period is not stored but derived from the responsiveness level.
 */
#include "vek/vek_registry.h"

#include <algorithm>

#include "kiv/platform/kiv_platform_services.h"

namespace {

constexpr int kDefaultVSplitter = 240;
constexpr int kMaxVSplitter = 600;
constexpr int kMinVSplitter = 80;
constexpr int kDefaultResponsiveness = 8;
constexpr int kMinResponsiveness = 1;
constexpr int kMaxResponsiveness = 10;
constexpr int kDefaultPitchBendRange = 1;
// Milliseconds, indexed by level - 1: level 1 gives 500, level 10 gives 33. Raising
// kMaxResponsiveness without adding entries would leave zeros at the end.
constexpr int kRefreshPeriods[kMaxResponsiveness] = {500, 333, 250, 200, 125, 91, 67, 50, 40, 33};

bool get_bool(const char* name, bool fallback, bool& value) {
  // The fallback goes in first and the result of GetBool is not looked at, so a missing value
  // keeps its default as long as GetBool leaves the output alone.
  value = fallback;
  if (VekRegistry* registry = VekRegistry::Instance()) {
    registry->GetBool(kKivHiveCurrentUser, name, value);
  }
  return true;
}

bool set_bool(const char* name, bool value) {
  VekRegistry* registry = VekRegistry::Instance();
  return registry && registry->SetBool(kKivHiveCurrentUser, name, value);
}

// The stored value, else the fallback.
int read_int(const char* name, int fallback) {
  int value = fallback;
  if (VekRegistry* registry = VekRegistry::Instance()) {
    registry->GetInt(kKivHiveCurrentUser, name, value);
  }
  return value;
}

bool set_int(const char* name, int value) {
  VekRegistry* registry = VekRegistry::Instance();
  return registry && registry->SetInt(kKivHiveCurrentUser, name, value);
}

// An empty folder becomes a lone separator; one that already ends in a separator stays as it is.
std::string with_separator(std::string folder) {
  if (folder.empty() || folder.back() != kKivPathSeparator) folder += kKivPathSeparator;
  return folder;
}

}  // namespace

// KivRegistry is a virtual base, from which static_cast cannot go down to this class. The
// dynamic_cast also gives null when the object lacks this section.
VekRegistry* VekRegistry::Instance() { return dynamic_cast<VekRegistry*>(kiv_registry()); }

int VekRegistry::ClampVSplitter(int width) {
  if (width < -kMaxVSplitter) return -kMaxVSplitter;
  // The sign is kept and the limits apply to the magnitude, hence min: -30 becomes -80, while -200
  // stays. A width of 0 counts as positive and becomes 80.
  if (width < 0) return std::min(width, -kMinVSplitter);
  if (width < kMinVSplitter) return kMinVSplitter;
  return std::min(width, kMaxVSplitter);
}

bool VekRegistry::GetVSplitter(int& width) {
  width = ClampVSplitter(read_int("VSplitter", kDefaultVSplitter));
  return true;
}

bool VekRegistry::SetVSplitter(int width) { return set_int("VSplitter", ClampVSplitter(width)); }

bool VekRegistry::GetDefaultInstrument(int& id) {
  id = std::max(read_int("Default_Instrument", 0), 0);
  return true;
}

bool VekRegistry::SetDefaultInstrument(int id) {
  return set_int("Default_Instrument", std::max(id, 0));
}

// The key texts here must match those in the setters below exactly, or a stored choice would never
// be read back. Some keys are spelled with underscores and some without.
bool VekRegistry::GetExportSubItems(bool& value) { return get_bool("Export_Sub_Items", true, value); }
bool VekRegistry::GetLoadDirty(bool& value) { return get_bool("Load_Dirty", true, value); }
bool VekRegistry::GetExitDirty(bool& value) { return get_bool("Exit_Dirty", true, value); }
bool VekRegistry::GetAutoStrum(bool& value) { return get_bool("Auto_Strum", true, value); }
bool VekRegistry::GetWarnWindowTooSmall(bool& value) {
  return get_bool("WarnWindowTooSmall", true, value);
}
bool VekRegistry::GetWarnWindowTooLarge(bool& value) {
  return get_bool("WarnWindowTooLarge", true, value);
}
bool VekRegistry::GetRestoreFactory(bool& value) { return get_bool("RestoreFactory", false, value); }

bool VekRegistry::SetExportSubItems(bool value) { return set_bool("Export_Sub_Items", value); }
bool VekRegistry::SetLoadDirty(bool value) { return set_bool("Load_Dirty", value); }
bool VekRegistry::SetExitDirty(bool value) { return set_bool("Exit_Dirty", value); }
bool VekRegistry::SetAutoStrum(bool value) { return set_bool("Auto_Strum", value); }
bool VekRegistry::SetWarnWindowTooSmall(bool value) {
  return set_bool("WarnWindowTooSmall", value);
}
bool VekRegistry::SetWarnWindowTooLarge(bool value) {
  return set_bool("WarnWindowTooLarge", value);
}
bool VekRegistry::SetRestoreFactory(bool value) { return set_bool("RestoreFactory", value); }

// No limits apply in either direction, so a caller gets whatever integer was stored.
bool VekRegistry::GetPitchBendRange(int& semitones) {
  semitones = read_int("Pitch_Bend_Range", kDefaultPitchBendRange);
  return true;
}

bool VekRegistry::SetPitchBendRange(int semitones) {
  return set_int("Pitch_Bend_Range", semitones);
}

bool VekRegistry::GetMidiLibraryPath(std::string& path) {
  VekRegistry* registry = Instance();
  // A stored but empty text falls through to the default, which overwrites what GetString left in
  // the path.
  if (registry && registry->GetString(kKivHiveCurrentUser, "MidiLibraryPath", path) &&
      !path.empty()) {
    return true;
  }
  std::string installation;
  // Without an installation folder the result is a relative path, and the answer is still true.
  path = kiv_installation_path(installation) ? with_separator(installation) + "MIDI Library"
                                             : "MIDI Library";
  return true;
}

bool VekRegistry::SetMidiLibraryPath(const std::string& path) {
  VekRegistry* registry = Instance();
  return registry && registry->SetString(kKivHiveCurrentUser, "MidiLibraryPath", path);
}

bool VekRegistry::GetResponsiveness(int& value) {
  value = read_int("Responsiveness", kDefaultResponsiveness);
  // A stored value out of range is replaced by the default, not moved to the nearest limit: 42
  // reads 8 here, while SetResponsiveness turns 42 into 10.
  if (value < kMinResponsiveness || value > kMaxResponsiveness) value = kDefaultResponsiveness;
  return true;
}

bool VekRegistry::SetResponsiveness(int value) {
  return set_int("Responsiveness", std::clamp(value, kMinResponsiveness, kMaxResponsiveness));
}

bool VekRegistry::SetWindowPosition(int x, int y) {
  // When the second write fails, the first is not undone.
  return set_int("WindowX", std::clamp(x, 0, 600)) && set_int("WindowY", std::clamp(y, 0, 450));
}

bool VekRegistry::SetWindowSize(int width, int height) {
  return set_int("WindowWidth", std::clamp(width, 128, 2000)) &&
         set_int("WindowHeight", std::clamp(height, 64, 1500));
}

// Any integer may be passed, so the range check keeps the table index within 0..9. Level 8 reads
// entry 7, which is 50 ms; 0 or 11 is treated as 8.
int VekRegistry::RefreshPeriodFor(int responsiveness) {
  if (responsiveness < kMinResponsiveness || responsiveness > kMaxResponsiveness) {
    responsiveness = kDefaultResponsiveness;
  }
  return kRefreshPeriods[responsiveness - 1];
}

int VekRegistry::GetRefreshPeriod() {
  int responsiveness = kDefaultResponsiveness;
  GetResponsiveness(responsiveness);
  return RefreshPeriodFor(responsiveness);
}

bool VekRegistry::GetManualPath(std::string& path) {
  std::string installation;
  // On failure the caller's path is left unchanged.
  if (!kiv_installation_path(installation)) return false;
  path = with_separator(installation) + "Manual.pdf";
  return true;
}

bool VekRegistry::GetUserDatabasePath(std::string& path) {
  std::string folder;
  // The name is tested first, so the folder is not even asked for when the name is empty. The path
  // is written only when both are available.
  if (kiv_app_name().empty() || !kiv_app_data_folder(folder)) return false;
  path = with_separator(folder) + kiv_app_name() + ".qdb";
  return true;
}
