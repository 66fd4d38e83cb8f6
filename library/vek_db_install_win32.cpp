#include <windows.h>

#include "library/vek_db_install.h"

const char* const kVekPathSeparators = "\\/";
const char kVekPathSeparator = '\\';

void vek_make_folder(const std::string& path) { CreateDirectoryA(path.c_str(), nullptr); }

bool vek_file_exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool vek_copy_new_file(const std::string& from, const std::string& to) {
  if (CopyFileA(from.c_str(), to.c_str(), TRUE)) return true;
  // A failed copy may leave a partial file, unless it failed because the target existed.
  if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
    DeleteFileA(to.c_str());
  }
  return false;
}

bool vek_make_writable(const std::string& path) {
  return SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL) != 0;
}

bool vek_rename_new_file(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the new name is taken.
  return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

void vek_remove_file(const std::string& path) { DeleteFileA(path.c_str()); }
