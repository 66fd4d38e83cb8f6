// The native stand-ins of the services seam: code page 1252 as the ANSI code page, the standard
// folders under a temporary home, no shell and no dialogs.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>

#include "kiv/platform/kiv_platform_services.h"

// --- Code page 1252 --------------------------------------------------------------------------

namespace {
// Bytes 0x80-0x9F of code page 1252; the five bytes it leaves undefined map to the control
// characters of the same value, as Windows maps them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t Cp1252ToUnit(unsigned char byte) {
  return (byte >= 0x80 && byte <= 0x9F) ? kCp1252High[byte - 0x80] : char16_t(byte);
}
}  // namespace

bool kiv_platform_ansi_to_wide(const std::string& ansi, std::u16string* wide) {
  wide->clear();
  wide->reserve(ansi.size());
  for (char c : ansi) wide->push_back(Cp1252ToUnit(static_cast<unsigned char>(c)));
  return true;
}

std::string kiv_platform_wide_unit_to_ansi(char16_t unit) {
  if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return std::string(1, char(unit));
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == unit) return std::string(1, char(0x80 + i));
  }
  return "?";  // the code page's default character
}

// --- Names -----------------------------------------------------------------------------------

std::string kiv_platform_new_uuid_text() {
  // A random (version 4) UUID.
  std::random_device device;
  unsigned char bytes[16];
  for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

int kiv_platform_collate_compare(const std::string& a, const std::string& b) {
  // Letters in alphabetical order whatever their case, as a user's locale sorts them; the case
  // only decides between texts that are otherwise equal (small letters first).
  auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : int(c); };
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const int x = fold(static_cast<unsigned char>(a[i]));
    const int y = fold(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) > static_cast<unsigned char>(b[i]) ? -1 : 1;
  }
  return 0;
}

// --- Folders and files -----------------------------------------------------------------------

namespace {
std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp && *tmp) ? tmp : "/tmp";
}

bool MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// The home that stands in for the user's profile: LYRANT_HOME, else a folder of this user in
// the temporary folder.
std::string Home() {
  const char* home = std::getenv("LYRANT_HOME");
  if (home && *home) return home;
  return TempFolder() + "/lyrant-home-" + std::to_string(getuid());
}
}  // namespace

bool kiv_platform_special_folder(int csidl, bool, std::string* folder) {
  const char* name = nullptr;
  switch (csidl) {
    case 0x0000: name = "Desktop"; break;
    case 0x0005: name = "Documents"; break;
    case 0x001A: name = "AppData"; break;
    case 0x0023: name = "CommonAppData"; break;
    case 0x0026: name = "ProgramFiles"; break;
    default: return false;
  }
  // Standard folders always exist on a real system: make them on first use.
  const std::string path = Home() + "/" + name;
  if (!MakeFolders(path)) return false;
  *folder = path;
  return true;
}

bool kiv_platform_temp_folder(std::string* folder) {
  *folder = TempFolder();
  return true;
}

bool kiv_platform_current_directory(std::string* folder) {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return false;
  *folder = path;
  return true;
}

bool kiv_platform_module_file_name(void*, std::string* path) {
  char name[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", name, sizeof name);
  if (length <= 0 || length >= static_cast<ssize_t>(sizeof name)) return false;
  path->assign(name, static_cast<size_t>(length));
  return true;
}

void* kiv_platform_process_module() {
  static char token;  // the native build loads no modules: any stable non-null handle does
  return &token;
}

const char* kiv_platform_path_file_name(const char* path) {
  // The part after the last '/' that is not the path's final character.
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/' && p[1] && !(p[1] == '/' && !p[2])) name = p + 1;
  }
  return name;
}

void kiv_platform_path_remove_extension(char* path) {
  char* name = const_cast<char*>(kiv_platform_path_file_name(path));
  char* dot = std::strrchr(name, '.');
  if (dot && !std::strchr(dot, '/') && !std::strchr(dot, ' ')) *dot = 0;
}

int kiv_platform_delete_file(const char* path) { return unlink(path) == 0 ? 0 : -1; }

bool kiv_platform_path_exists(const char* path) {
  struct stat status;
  return stat(path, &status) == 0;
}

bool kiv_platform_temp_file_name(std::string* path) {
  std::string name = TempFolder() + "/kivXXXXXX";
  const int file = mkstemp(&name[0]);
  if (file < 0) return false;
  close(file);
  *path = name;
  return true;
}

bool kiv_platform_shell_open(const char*, const char*) { return false; }

bool kiv_platform_open_file_dialog(KivOpenFileRequest&) { return false; }
bool kiv_platform_save_file_dialog(KivSaveFileRequest&) { return false; }

// --- Clock and timers ------------------------------------------------------------------------

namespace {
uint64_t SteadyNanoseconds() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}
}  // namespace

bool kiv_platform_performance_frequency(uint64_t* frequency) {
  *frequency = 1000000000u;
  return true;
}

uint64_t kiv_platform_performance_counter() { return SteadyNanoseconds(); }

uint32_t kiv_platform_milliseconds() { return static_cast<uint32_t>(SteadyNanoseconds() / 1000000u); }

uintptr_t kiv_platform_set_timer(unsigned) {
  static std::atomic<uintptr_t> next_id{1};
  return next_id.fetch_add(1);
}

void kiv_platform_kill_timer(uintptr_t) {}

// --- Registry --------------------------------------------------------------------------------

namespace {
// Key and value names compare without regard to case, as in the Windows registry.
std::string Folded(const std::string& name) {
  std::string folded = name;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

struct NativeRegistry {
  std::mutex lock;
  // "<hive>\<folded key path>" -> folded value name -> text
  std::map<std::string, std::map<std::string, std::string>> keys;
};

NativeRegistry& Registry() {
  static NativeRegistry registry;
  return registry;
}
}  // namespace

struct KivRegistryKey {
  std::string path;
  bool writable;
};

KivRegistryKey* kiv_platform_registry_open(int hive, const std::string& path,
                                           KivRegistryAccess access) {
  NativeRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  const std::string key = std::to_string(hive) + "\\" + Folded(path);
  if (!registry.keys.count(key)) {
    if (access != KivRegistryAccess::CreateAll) return nullptr;
    registry.keys[key];
  }
  return new KivRegistryKey{key, access != KivRegistryAccess::Read};
}

void kiv_platform_registry_close(KivRegistryKey* key) { delete key; }

bool kiv_platform_registry_read_text(KivRegistryKey* key, const std::string& name,
                                     std::string* text) {
  NativeRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  const auto& values = registry.keys[key->path];
  auto found = values.find(Folded(name));
  if (found == values.end() || found->second.size() > 1023) return false;
  *text = found->second.c_str();
  return true;
}

bool kiv_platform_registry_write_text(KivRegistryKey* key, const std::string& name,
                                      const std::string& text) {
  if (!key->writable) return false;
  NativeRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.keys[key->path][Folded(name)] = text;
  return true;
}
