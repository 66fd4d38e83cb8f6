/*
 * Holds the product's identity and its typed settings in one process-wide object, which the free
 * functions reach through g_registry. A getter looks in the cache for its hive and type, then in
 * the registry, and caches what it could parse; a setter changes the cache, and kiv_registry_save
 * writes the current user's caches back. Init has to come before values are read or saved, since
 * it sets the two keys that form the registry path. The named settings at the end add defaults and
 * range checks on top.
 */
#include "kiv/services/kiv_registry.h"

#include <cstdio>
#include <cstring>

#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_file_utils.h"
#include "kiv/services/kiv_path.h"
#include "kiv/services/kiv_text_encoding.h"
#include "kiv/platform/kiv_platform_services.h"

namespace {
KivRegistry* g_registry = nullptr;

// Only the first text is folded, so the second must be given in lower case. The length test keeps
// the index inside both.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Closes a registry key at the end of its scope.
struct OpenKey {
  explicit OpenKey(KivRegistryKey* opened) : key(opened) {}
  ~OpenKey() { kiv_platform_registry_close(key); }
  KivRegistryKey* key;
};
}  // namespace

KivRegistry::KivRegistry() { g_registry = this; }

KivRegistry::~KivRegistry() {
  // A later object may have taken over the pointer; destroying an earlier one must not clear it.
  if (g_registry == this) g_registry = nullptr;
}

KivRegistry* kiv_registry() { return g_registry; }

std::string KivRegistry::ProductKeyPath() const {
  return "software\\Orvanel\\" + product_key_ + "\\" + version_key_;
}

bool KivRegistry::Init(const std::string& app_name, const std::string& product_key,
                       const std::string& version_key, const std::string&, const std::string&,
                       const std::string& exchange_extension,
                       const std::string& exchange_source) {
  if (!g_registry) return false;
  app_name_ = app_name;
  product_key_ = product_key;
  version_key_ = version_key;
  exchange_extension_ = exchange_extension;
  exchange_source_ = exchange_source;
  // The path is built from the keys stored just above, so the assignments must come first. The
  // identity stays set even when the key cannot be opened.
  OpenKey key(kiv_platform_registry_open(kKivHiveCurrentUser, ProductKeyPath(),
                                         KivRegistryAccess::CreateAll));
  return key.key != nullptr;
}

// Takes no lock: GetCached calls it with caches_mutex_ held, and locking that non-recursive mutex
// again here would deadlock.
bool KivRegistry::ReadValue(int hive, const std::string& name, std::string& text) {
  OpenKey key(kiv_platform_registry_open(hive, ProductKeyPath(), KivRegistryAccess::Read));
  return key.key && kiv_platform_registry_read_text(key.key, name, &text);
}

template <class T, class Parse>
bool KivRegistry::GetCached(std::map<std::string, T>& cache, int hive, const std::string& name,
                            T& out, Parse parse) {
  // Held across the registry read as well, so a setter on another thread cannot store a value
  // between the miss and the insertion, which would then overwrite it.
  std::lock_guard<std::mutex> lock(caches_mutex_);
  auto found = cache.find(name);
  if (found != cache.end()) {
    out = found->second;
    return true;
  }
  std::string text;
  T value;
  // The parsed value goes to a local first, so a failure leaves the caller's variable alone.
  // Failures are not cached, and the next call reads the registry again.
  if (!ReadValue(hive, name, text) || !parse(text, value)) return false;
  cache[name] = value;
  out = value;
  return true;
}

namespace {
bool ParseText(const std::string& text, std::string& value) {
  value = text;
  return true;
}

bool ParseBool(const std::string& text, bool& value) {
  if (EqualsIgnoringCase(text, "true") || EqualsIgnoringCase(text, "yes") || text == "1") {
    value = true;
  } else if (EqualsIgnoringCase(text, "false") || EqualsIgnoringCase(text, "no") || text == "0") {
    value = false;
  } else {
    return false;  // not a boolean: nothing cached
  }
  return true;
}

bool ParseInt(const std::string& text, int& value) {
  // Never refuses a text, so range checks are left to the callers: "16 voices" gives 16.
  value = kiv_atoi(text.c_str());
  return true;
}
}  // namespace

bool KivRegistry::GetString(int hive, const std::string& name, std::string& out) {
  return GetCached(CachesOf(hive).strings, hive, name, out, ParseText);
}

// Paths have a cache of their own, so a value stored with SetString is not seen here under the
// same name.
bool KivRegistry::GetPath(int hive, const std::string& name, std::string& out) {
  return GetCached(CachesOf(hive).paths, hive, name, out, ParseText);
}

bool KivRegistry::GetBool(int hive, const std::string& name, bool& out) {
  return GetCached(CachesOf(hive).bools, hive, name, out, ParseBool);
}

bool KivRegistry::GetInt(int hive, const std::string& name, int& out) {
  return GetCached(CachesOf(hive).ints, hive, name, out, ParseInt);
}

bool KivRegistry::SetString(int hive, const std::string& name, const std::string& value) {
  std::lock_guard<std::mutex> lock(caches_mutex_);
  CachesOf(hive).strings[name] = value;
  return true;
}

bool KivRegistry::SetBool(int hive, const std::string& name, bool value) {
  std::lock_guard<std::mutex> lock(caches_mutex_);
  CachesOf(hive).bools[name] = value;
  return true;
}

bool KivRegistry::SetInt(int hive, const std::string& name, int value) {
  std::lock_guard<std::mutex> lock(caches_mutex_);
  CachesOf(hive).ints[name] = value;
  return true;
}

bool KivRegistry::WriteCachedValues(int hive, KivRegistryKey* key) {
  // The lock lasts until the last write, so getters and setters on other threads wait for the
  // whole save.
  std::lock_guard<std::mutex> lock(caches_mutex_);
  const Caches& caches = CachesOf(hive);
  auto write = [key](const std::string& name, const std::string& text) {
    return kiv_platform_registry_write_text(key, name, text);
  };
  // The longest float in "%f" takes a sign, 39 digits, a point and 6 decimals, 47 characters and
  // the terminator, which fits.
  char number[64];
  // Values that were merely read are in the caches too and are written back in their standard
  // text: a stored "yes" returns as "true". A name present in several caches is written once for
  // each, and the later group's text is the one that remains.
  for (const auto& [name, text] : caches.strings) {
    if (!write(name, text)) return false;
  }
  for (const auto& [name, value] : caches.floats) {
    std::snprintf(number, sizeof number, "%f", double(value));
    if (!write(name, number)) return false;
  }
  for (const auto& [name, value] : caches.bools) {
    if (!write(name, value ? "true" : "false")) return false;
  }
  for (const auto& [name, text] : caches.paths) {
    if (!write(name, text)) return false;
  }
  for (const auto& [name, value] : caches.ints) {
    std::snprintf(number, sizeof number, "%d", value);
    if (!write(name, number)) return false;
  }
  return true;
}

std::string kiv_app_name() { return g_registry ? g_registry->AppName() : std::string(); }
std::string kiv_registry_product_key() {
  return g_registry ? g_registry->ProductKey() : std::string();
}
std::string kiv_registry_version_key() {
  return g_registry ? g_registry->VersionKey() : std::string();
}
std::string kiv_exchange_extension() {
  return g_registry ? g_registry->ExchangeExtension() : std::string();
}
std::string kiv_exchange_source() {
  return g_registry ? g_registry->ExchangeSource() : std::string();
}

bool kiv_registry_save() {
  if (!g_registry) return false;
  OpenKey key(kiv_platform_registry_open(kKivHiveCurrentUser, g_registry->ProductKeyPath(),
                                         KivRegistryAccess::Write));
  // Values cached for the local machine are not part of a save.
  return key.key && g_registry->WriteCachedValues(kKivHiveCurrentUser, key.key);
}

bool kiv_app_data_folder(std::string& folder) {
  if (!g_registry) return false;
  std::string app_data;
  // The true asks for the application-data folder to be created; the product's subfolder is only
  // named here, so a caller must create it before writing files.
  if (!kiv_platform_special_folder(kKivCsidlAppData, true, &app_data)) return false;
  const char separator = kKivPathSeparator;
  folder = app_data + separator + "Orvanel" + separator + g_registry->AppName() + " " +
           g_registry->VersionKey();
  return true;
}

bool kiv_installation_path(std::string& folder) {
  if (!g_registry) return false;
  // GetPath leaves the folder unchanged on a miss, so the second spelling and the module fallback
  // start from the caller's value. A path found here is returned without testing that it exists.
  if (g_registry->GetPath(kKivHiveLocalMachine, "InstallationPath", folder)) return true;
  if (g_registry->GetPath(kKivHiveLocalMachine, "installation_path", folder)) return true;
  std::string module;
  if (!kiv_platform_module_file_name(kiv_get_instance(), &module)) return false;
  // At least five characters keep the subtraction below from wrapping and leave a name:
  // "D:\Plug\Synth.dll" becomes "D:\Plug\Synth".
  if (module.size() < 5 || module.size() > 10000) return false;
  module.resize(module.size() - 4);  // the extension
  if (!kiv_path_exists(module.c_str())) return false;
  folder = module;
  return true;
}

bool kiv_scala_folder(std::string& folder) {
  std::string installation;
  if (!kiv_installation_path(installation)) return false;
  // Success means the installation folder was found; the subfolder itself is not tested.
  folder = installation + kKivPathSeparator + "Scala";
  return true;
}

namespace {
constexpr int kDefaultMidiChannel = 1;
constexpr int kDefaultPolyphony = 8;

int ValidMidiChannel(int channel) {
  // An outside value becomes the default instead of the nearest limit: channel 17 gives 1, not 16.
  // Polyphony follows the same rule, so 40 voices give 8.
  return channel >= 1 && channel <= 16 ? channel : kDefaultMidiChannel;
}
int ValidPolyphony(int voices) { return voices >= 1 && voices <= 32 ? voices : kDefaultPolyphony; }

bool GetBoolSetting(const char* name, bool& value) {
  value = true;
  bool stored;
  // The local has no initial value and is read only after GetBool has filled it.
  if (g_registry && g_registry->GetBool(kKivHiveCurrentUser, name, stored)) value = stored;
  return true;
}

bool SetBoolSetting(const char* name, bool value) {
  return g_registry && g_registry->SetBool(kKivHiveCurrentUser, name, value);
}
}  // namespace

bool kiv_get_enable_tooltips(bool& enabled) { return GetBoolSetting("EnableTooltips", enabled); }
bool kiv_set_enable_tooltips(bool enabled) { return SetBoolSetting("EnableTooltips", enabled); }
bool kiv_get_omni_mode(bool& omni) { return GetBoolSetting("Omni_Mode", omni); }
bool kiv_set_omni_mode(bool omni) { return SetBoolSetting("Omni_Mode", omni); }

bool kiv_get_midi_channel(int& channel) {
  if (!g_registry) return false;
  int value = kDefaultMidiChannel;
  // The result can be ignored because a miss leaves the default in place. An out-of-range stored
  // value is corrected for the caller alone; the cache keeps it, and a save writes it back unless
  // a setter replaced it.
  g_registry->GetInt(kKivHiveCurrentUser, "Midi_Channel", value);
  channel = ValidMidiChannel(value);
  return true;
}

bool kiv_set_midi_channel(int channel) {
  return g_registry &&
         g_registry->SetInt(kKivHiveCurrentUser, "Midi_Channel", ValidMidiChannel(channel));
}

bool kiv_get_polyphony(int& voices) {
  // Set before the registry test, so the caller has a usable count even when false is returned;
  // kiv_get_midi_channel leaves its argument untouched in that case.
  voices = kDefaultPolyphony;
  if (!g_registry) return false;
  int value = kDefaultPolyphony;
  g_registry->GetInt(kKivHiveCurrentUser, "Polyphony", value);
  voices = ValidPolyphony(value);
  return true;
}

bool kiv_set_polyphony(int voices) {
  return g_registry && g_registry->SetInt(kKivHiveCurrentUser, "Polyphony", ValidPolyphony(voices));
}
