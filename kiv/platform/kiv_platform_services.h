#pragma once
// The seam under the toolkit's services (text conversion, names, settings, folders, files,
// timers). The Windows build implements it with Win32 (kiv_platform_services_win32.cpp); the
// native build with small stand-ins (kiv_platform_services_posix.cpp): code page 1252, an
// in-memory settings store, standard folders under a temporary home.

#include <cstdint>
#include <string>

// --- Code page -------------------------------------------------------------------------------

// Converts text of the system's ANSI code page to UTF-16 (up to its first zero byte). False when
// the conversion fails; the output is then empty.
bool kiv_platform_ansi_to_wide(const std::string& ansi, std::u16string* wide);

// The bytes of the ANSI code page for one UTF-16 unit; the code page's default character for a
// unit it cannot show.
std::string kiv_platform_wide_unit_to_ansi(char16_t unit);

// --- Names -----------------------------------------------------------------------------------

// The text form of a new UUID: 36 characters, lower-case hexadecimal groups of 8, 4, 4, 4 and
// 12 digits separated by '-' (whatever the system gave, should it give something else).
std::string kiv_platform_new_uuid_text();

// Compares two texts of the ANSI code page for sorting by the user's locale: -1, 0 or 1 (0 also
// when the comparison fails).
int kiv_platform_collate_compare(const std::string& a, const std::string& b);

// --- Folders and files -----------------------------------------------------------------------

// Whether paths are Windows paths (drive letters, '\'): the native build uses its own paths.
#ifdef _WIN32
constexpr bool kKivPlatformWindowsPaths = true;
constexpr char kKivPathSeparator = '\\';
#else
constexpr bool kKivPlatformWindowsPaths = false;
constexpr char kKivPathSeparator = '/';
#endif

// The shell folder of a CSIDL identifier, created when missing if `create`. The native build
// keeps the standard folders under a temporary home (LYRANT_HOME when set).
bool kiv_platform_special_folder(int csidl, bool create, std::string* folder);
bool kiv_platform_temp_folder(std::string* folder);
bool kiv_platform_current_directory(std::string* folder);
// The file name of a loaded module (null: the process's executable). False when it does not
// fit the system's path buffer.
bool kiv_platform_module_file_name(void* module, std::string* path);
// The handle of the process's executable module.
void* kiv_platform_process_module();

// The file name part of a path (PathFindFileNameA), and removing its extension in place
// (PathRemoveExtensionA).
const char* kiv_platform_path_file_name(const char* path);
void kiv_platform_path_remove_extension(char* path);

// 0 on success, else -1 with errno set.
int kiv_platform_delete_file(const char* path);
bool kiv_platform_path_exists(const char* path);
// Creates an empty file with a unique name in the temporary folder; false when none was made.
bool kiv_platform_temp_file_name(std::string* path);
// Opens a file or address with its associated program; true when the shell accepted it.
bool kiv_platform_shell_open(const char* file, const char* parameters);

// The system's open-file and save-file dialogs (the native build has none: they answer
// "cancelled").
struct KivOpenFileRequest;
bool kiv_platform_open_file_dialog(KivOpenFileRequest& request);
struct KivSaveFileRequest;
bool kiv_platform_save_file_dialog(KivSaveFileRequest& request);

// --- Clock and timers ------------------------------------------------------------------------

// The high-resolution counter and its ticks per second; false when the machine has none.
bool kiv_platform_performance_frequency(uint64_t* frequency);
uint64_t kiv_platform_performance_counter();
// Milliseconds of the multimedia timer (wraps around).
uint32_t kiv_platform_milliseconds();

// Starts a thread timer of the calling thread that runs kiv_timer_proc every `period`
// milliseconds; returns its id (0 on failure). The native build has no message loop: its timers
// only get an id, and tests tick them by calling kiv_timer_proc.
uintptr_t kiv_platform_set_timer(unsigned period);
void kiv_platform_kill_timer(uintptr_t id);

// --- Registry --------------------------------------------------------------------------------
// Keys of the 32-bit registry view under HKEY_CURRENT_USER (hive 0) or HKEY_LOCAL_MACHINE
// (hive 1). The native build keeps an in-memory registry for the life of the process.

struct KivRegistryKey;
enum class KivRegistryAccess { Read, Write, CreateAll };

// Opens a key (CreateAll creates it when missing); null on failure.
KivRegistryKey* kiv_platform_registry_open(int hive, const std::string& path,
                                           KivRegistryAccess access);
void kiv_platform_registry_close(KivRegistryKey* key);
// A text value (REG_SZ) of at most 1023 bytes; false when missing, of another type or longer.
bool kiv_platform_registry_read_text(KivRegistryKey* key, const std::string& name,
                                     std::string* text);
// Writes a text value (REG_SZ, its terminating zero included).
bool kiv_platform_registry_write_text(KivRegistryKey* key, const std::string& name,
                                      const std::string& text);
