/*
 * Turns the toolkit's portable service calls into Win32 calls, with paths, names and registry text
 * passed in the ANSI code page. Calls that fill an out-parameter report success as a bool, to be
 * tested before the output is used. A registry key is opened, read or written, then closed, which
 * frees both the system handle and its wrapper. Both file dialogs start from one common structure
 * and copy the answer back into their request. The resource callback leaves the name it meets in a
 * file-wide string, which a getter returns afterwards.
 */
#include <windows.h>
#include <commdlg.h>
#include <rpc.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cerrno>

#include "kiv/services/kiv_clock.h"
#include "kiv/core/kiv_interaction.h"
#include "kiv/services/kiv_resources_win32.h"

#include "kiv/platform/kiv_platform_services.h"

// --- Code page -------------------------------------------------------------------------------

bool kiv_platform_ansi_to_wide(const std::string& ansi, std::u16string* wide) {
  wide->clear();
  const int length = static_cast<int>(ansi.size());
  // MultiByteToWideChar treats a length of 0 as an error, so empty text has to succeed before the
  // call.
  if (length == 0) return true;
  // The first pass has no output buffer and just counts the units; the second must then write
  // exactly that many. The count can be below the byte count: on a double-byte code page two bytes
  // may become one unit.
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
  if (units <= 0) return false;
  std::u16string result(static_cast<size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, ansi.data(), length,
                          reinterpret_cast<wchar_t*>(&result[0]), units) != units) {
    return false;
  }
  *wide = std::move(result);
  return true;
}

std::string kiv_platform_wide_unit_to_ansi(char16_t unit) {
  const wchar_t wide = static_cast<wchar_t>(unit);
  // Room for more than one byte, since a double-byte code page may need two for a single unit. A
  // failed conversion gives an empty string.
  char bytes[8];
  const int count = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr);
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : std::string();
}

// --- Names -----------------------------------------------------------------------------------

std::string kiv_platform_new_uuid_text() {
  UUID uuid;
  UuidCreate(&uuid);
  RPC_CSTR text = nullptr;
  // The RPC runtime allocates the text, so it is copied into the result before RpcStringFreeA
  // releases it.
  if (UuidToStringA(&uuid, &text) != RPC_S_OK || !text) return std::string();
  std::string result(reinterpret_cast<const char*>(text));
  RpcStringFreeA(&text);
  return result;
}

int kiv_platform_collate_compare(const std::string& a, const std::string& b) {
  // CompareStringA answers 1, 2 or 3 for less, equal or greater and 0 for failure, so its result
  // is no sign by itself; the default case takes both 2 and 0.
  switch (CompareStringA(LOCALE_USER_DEFAULT, 0, a.c_str(), static_cast<int>(a.size()),
                         b.c_str(), static_cast<int>(b.size()))) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_GREATER_THAN: return 1;
    default: return 0;
  }
}

// --- Folders and files -----------------------------------------------------------------------

bool kiv_platform_special_folder(int csidl, bool create, std::string* folder) {
  char path[MAX_PATH + 1] = {};
  if (!SHGetSpecialFolderPathA(nullptr, path, csidl, create ? TRUE : FALSE)) return false;
  *folder = path;
  return true;
}

bool kiv_platform_temp_folder(std::string* folder) {
  char path[2048];
  // On success the length leaves out the terminator; when the buffer is too small it is the size
  // needed. Hence the >= test: the longest path accepted here is 2047 bytes.
  const DWORD length = GetTempPathA(sizeof path, path);
  if (length == 0 || length >= sizeof path) return false;  // a longer path does not fit
  folder->assign(path, length);
  return true;
}

bool kiv_platform_current_directory(std::string* folder) {
  char path[516];
  const DWORD length = GetCurrentDirectoryA(sizeof path, path);
  if (length == 0 || length >= sizeof path) return false;
  folder->assign(path, length);
  return true;
}

bool kiv_platform_module_file_name(void* module, std::string* path) {
  char name[10000];
  // Unlike the folder calls, this one cuts a long name short and returns the buffer size, so a
  // length of 10000 means a truncated name and 9999 is the longest usable one.
  const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), name, sizeof name);
  if (length == 0 || length >= sizeof name) return false;  // truncated: no usable name
  path->assign(name, length);
  return true;
}

void* kiv_platform_process_module() { return GetModuleHandleA(nullptr); }

const char* kiv_platform_path_file_name(const char* path) { return PathFindFileNameA(path); }

void kiv_platform_path_remove_extension(char* path) { PathRemoveExtensionA(path); }

int kiv_platform_delete_file(const char* path) {
  if (DeleteFileA(path)) return 0;
  // Translates the Win32 error into the errno callers expect. It must be read directly after
  // DeleteFileA, before another call can replace it. A file that another program holds open
  // without sharing deletion ends as EACCES.
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    default: errno = EIO; break;
  }
  return -1;
}

// True for a folder as well as for a file.
bool kiv_platform_path_exists(const char* path) { return PathFileExistsA(path) != FALSE; }

bool kiv_platform_temp_file_name(std::string* path) {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return false;
  char name[MAX_PATH];
  // The 0 asks the system to pick a unique number and create the file, which then stays on disk
  // until the caller deletes it.
  if (GetTempFileNameA(folder, "", 0, name) == 0) return false;
  *path = name;
  return true;
}

bool kiv_platform_shell_open(const char* file, const char* parameters) {
  const HINSTANCE result =
      ShellExecuteA(nullptr, "open", file, parameters, nullptr, SW_SHOWNORMAL);
  // The returned handle is really a status number: values above 32 mean success, lower ones are
  // error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

namespace {
// What the open-file and the save-file dialogs share: owner, filter, answer buffer, initial
// folder and title.
OPENFILENAMEA FileDialog(KivWindowHandle owner, const std::string& filter, char* buffer,
                         DWORD size, const std::string& initial_folder, const std::string& title) {
  // The structure borrows the pointers of the strings and the buffer, so these must outlive the
  // dialog call; both callers pass members of their request and a local array. Filter indexes
  // count from 1, so the first filter starts selected.
  OPENFILENAMEA dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(owner);
  dialog.hInstance = static_cast<HINSTANCE>(GetModuleHandleA(nullptr));
  dialog.lpstrFilter = filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer;
  dialog.nMaxFile = size;
  dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
  dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
  return dialog;
}
}  // namespace

bool kiv_platform_open_file_dialog(KivOpenFileRequest& request) {
  char files[1024] = {};
  OPENFILENAMEA dialog = FileDialog(request.owner, request.filter, files, sizeof files,
                                    request.initial_folder, request.title);
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_EXTENSIONDIFFERENT | OFN_HIDEREADONLY;
  // With several files chosen, the Explorer-style dialog answers with the folder and then each
  // name, separated by zero bytes; a single choice is one full path.
  if (request.multiple) dialog.Flags |= OFN_ALLOWMULTISELECT;
  if (!GetOpenFileNameA(&dialog)) return false;
  // The answer ends at the first double zero (the buffer was zeroed, so one exists).
  size_t length = 0;
  while (length + 1 < sizeof files && (files[length] || files[length + 1])) ++length;
  // Keeps one zero after the last name. For "C:\a", "x" and "y" the zeros stand at 4, 6, 8 and 9,
  // so the scan stops at 8 and 9 bytes are copied.
  request.files.assign(files, length + 1);
  request.filter_index = static_cast<int>(dialog.nFilterIndex);
  return true;
}

bool kiv_platform_save_file_dialog(KivSaveFileRequest& request) {
  char file[MAX_PATH] = {};
  // A name of MAX_PATH bytes or more is dropped and the dialog opens without one. A shorter name
  // is copied without a terminator; the zeroed buffer supplies it.
  if (request.initial_name.size() < sizeof file) {
    request.initial_name.copy(file, request.initial_name.size());
  }
  OPENFILENAMEA dialog = FileDialog(request.owner, request.filter, file, sizeof file,
                                    request.initial_folder, request.title);
  dialog.lpstrDefExt = request.default_extension.empty() ? nullptr
                                                         : request.default_extension.c_str();
  // The dialog itself asks before an existing file is accepted, and OFN_NOCHANGEDIR keeps browsing
  // from moving the process's current directory, on which relative paths depend.
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR;
  if (!GetSaveFileNameA(&dialog)) return false;
  request.file = file;
  return !request.file.empty();
}

// --- Clock and timers ------------------------------------------------------------------------

#include <mmsystem.h>

#include "kiv/services/kiv_timer.h"

bool kiv_platform_performance_frequency(uint64_t* frequency) {
  LARGE_INTEGER value;
  if (!QueryPerformanceFrequency(&value) || value.QuadPart <= 0) return false;
  *frequency = static_cast<uint64_t>(value.QuadPart);
  return true;
}

uint64_t kiv_platform_performance_counter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return static_cast<uint64_t>(value.QuadPart);
}

// Take differences in unsigned 32-bit arithmetic: from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms,
// although the counter wrapped in between.
uint32_t kiv_platform_milliseconds() { return timeGetTime(); }

namespace {
// Has the calling convention that SetTimer requires. It runs while the thread that set the timer
// dispatches messages, so a thread that pumps none gets no ticks.
void CALLBACK TimerProcedure(HWND window, UINT message, UINT_PTR id, DWORD time) {
  kiv_timer_proc(window, message, id, time);
}
}  // namespace

uintptr_t kiv_platform_set_timer(unsigned period) {
  // Without a window the system ignores the id passed in and chooses its own, so the returned
  // value is the one to give to kiv_platform_kill_timer.
  return SetTimer(nullptr, 0, period, TimerProcedure);
}

void kiv_platform_kill_timer(uintptr_t id) { KillTimer(nullptr, id); }

// --- Registry --------------------------------------------------------------------------------

struct KivRegistryKey {
  HKEY handle;
};

KivRegistryKey* kiv_platform_registry_open(int hive, const std::string& path,
                                           KivRegistryAccess access) {
  const HKEY root = hive == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  HKEY handle = nullptr;
  LONG status;
  // Each mode asks for different rights: a key opened with Write can set values but not read them.
  // Read and Write fail on a missing key, while CreateAll also opens an existing one. The
  // KEY_WOW64_32KEY flag makes 32-bit and 64-bit processes meet the same keys.
  switch (access) {
    case KivRegistryAccess::CreateAll:
      status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0,
                               KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &handle, nullptr);
      break;
    case KivRegistryAccess::Write:
      status = RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &handle);
      break;
    default:
      status = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &handle);
      break;
  }
  if (status != ERROR_SUCCESS) return nullptr;
  return new KivRegistryKey{handle};
}

void kiv_platform_registry_close(KivRegistryKey* key) {
  if (!key) return;
  RegCloseKey(key->handle);
  delete key;
}

bool kiv_platform_registry_read_text(KivRegistryKey* key, const std::string& name,
                                     std::string* text) {
  // One byte longer than the size given to the query, so that the zero stored at buffer[size]
  // stays inside even when the value fills all 1024 bytes.
  BYTE buffer[1024 + 1];
  DWORD size = 1024;
  DWORD type = 0;
  if (RegQueryValueExA(key->handle, name.c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  // Another program may have stored the text without its terminator.
  buffer[size] = 0;
  *text = reinterpret_cast<const char*>(buffer);
  return true;
}

bool kiv_platform_registry_write_text(KivRegistryKey* key, const std::string& name,
                                      const std::string& text) {
  return RegSetValueExA(key->handle, name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// --- Resources -------------------------------------------------------------------------------

namespace {
std::string g_first_resource_name;
}  // namespace

// Stopping early makes EnumResourceNames itself report failure, so the stored name, not that
// result, shows whether something was found. Resource number 101 is kept as "#101".
BOOL CALLBACK kiv_enum_first_resource_name(HMODULE, LPCSTR, LPSTR name, LONG_PTR) {
  // A resource named by a number has no text: keep it in its "#<number>" form.
  g_first_resource_name =
      IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : name;
  return FALSE;  // the first name is enough
}

// Refers to the shared string itself: the next enumeration that finds a name changes what the
// caller sees.
const std::string& kiv_first_resource_name() { return g_first_resource_name; }

HMODULE kiv_resource_module() {
  // Falls back to the process's executable when no instance handle is set.
  HMODULE module = static_cast<HMODULE>(kiv_get_instance());
  return module ? module : GetModuleHandleA(nullptr);
}
