#pragma once
// The process's settings store: the product's identity and typed caches of named values of the
// two registry hives, read from the registry on first use and written back, as text, when the
// application saves its settings. Values live under "software\Orvanel\<product key>\<version
// key>" in the 32-bit registry view. One object per process: the host shell builds it (as the
// base of its registry classes) before anything else, and the free functions reach it.

#include <map>
#include <mutex>
#include <string>

struct KivRegistryKey;

constexpr int kKivHiveCurrentUser = 0;
constexpr int kKivHiveLocalMachine = 1;

class KivRegistry {
 public:
  // Becomes the process registry.
  KivRegistry();
  virtual ~KivRegistry();
  KivRegistry(const KivRegistry&) = delete;
  KivRegistry& operator=(const KivRegistry&) = delete;

  // Stores the identity and creates (or opens) the product's key of the current user; true when
  // that worked. The two unused texts are accepted for the callers' sake.
  bool Init(const std::string& app_name, const std::string& product_key,
            const std::string& version_key, const std::string& unused1,
            const std::string& unused2, const std::string& exchange_extension,
            const std::string& exchange_source);

  // "software\Orvanel\<product key>\<version key>"
  std::string ProductKeyPath() const;

  // A text value of the product's key in the hive, read from the registry (not cached).
  bool ReadValue(int hive, const std::string& name, std::string& text);

  // Getters answer from the cache, else read the registry and cache what they read; false (out
  // unchanged) when there is no such value, it is not text, or (bool) it is not a boolean:
  // "true"/"yes" in any case or "1", "false"/"no" in any case or "0".
  bool GetString(int hive, const std::string& name, std::string& out);
  bool GetPath(int hive, const std::string& name, std::string& out);
  bool GetBool(int hive, const std::string& name, bool& out);
  // The leading decimal digits of the text (atoi), limited to the range of int.
  bool GetInt(int hive, const std::string& name, int& out);

  // Setters change only the cache; the registry is written at the next save.
  bool SetString(int hive, const std::string& name, const std::string& value);
  bool SetBool(int hive, const std::string& name, bool value);
  bool SetInt(int hive, const std::string& name, int value);

  // Writes every cached value of the hive to the open key as text: strings, floats ("%f"),
  // bools ("true"/"false"), paths, ints ("%d"), each in name order. Stops at the first failed
  // write; true when all succeeded.
  bool WriteCachedValues(int hive, KivRegistryKey* key);

  const std::string& AppName() const { return app_name_; }
  const std::string& ProductKey() const { return product_key_; }
  const std::string& VersionKey() const { return version_key_; }
  const std::string& ExchangeExtension() const { return exchange_extension_; }
  const std::string& ExchangeSource() const { return exchange_source_; }

 private:
  struct Caches {
    std::map<std::string, std::string> strings;
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, std::string> paths;
    std::map<std::string, int> ints;
  };
  Caches& CachesOf(int hive) { return caches_[hive == kKivHiveLocalMachine ? 1 : 0]; }
  // The cached value, else the registry's text parsed (and cached) when parse accepts it.
  template <class T, class Parse>
  bool GetCached(std::map<std::string, T>& cache, int hive, const std::string& name, T& out,
                 Parse parse);

  // Instances may start on several threads of a host at once.
  std::mutex caches_mutex_;
  Caches caches_[2];
  std::string app_name_;
  std::string product_key_;
  std::string exchange_extension_;
  std::string exchange_source_;
  std::string version_key_;
};

// The process registry, null when none exists.
KivRegistry* kiv_registry();

// The identity strings of the process registry (empty without one).
std::string kiv_app_name();
std::string kiv_registry_product_key();
std::string kiv_registry_version_key();
std::string kiv_exchange_extension();
std::string kiv_exchange_source();

// Writes the current user's cached values into the product's key; false when the key cannot be
// opened or a write fails (the caches stay, so a later save tries again).
bool kiv_registry_save();

// The user's application-data folder (created when missing) + "\Orvanel\<app name> <version>".
bool kiv_app_data_folder(std::string& folder);
// The local-machine path "InstallationPath", else "installation_path", else the toolkit
// module's file name without its last four characters (its extension) when that folder exists.
bool kiv_installation_path(std::string& folder);
// The installation folder + "\Scala".
bool kiv_scala_folder(std::string& folder);

// Named settings of the current user. The bool getters always succeed and give the default
// (true) when the value is missing or unreadable. The int getters give the default for values
// outside their range (MIDI channel 1..16, default 1; polyphony 1..32, default 8) and false
// without a process registry; the setters replace such values by the default before caching.
bool kiv_get_enable_tooltips(bool& enabled);
bool kiv_set_enable_tooltips(bool enabled);
bool kiv_get_midi_channel(int& channel);
bool kiv_set_midi_channel(int channel);
bool kiv_get_omni_mode(bool& omni);
bool kiv_set_omni_mode(bool omni);
bool kiv_get_polyphony(int& voices);
bool kiv_set_polyphony(int voices);
