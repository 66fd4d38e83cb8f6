#include <unistd.h>

#include <filesystem>

#include "library/vek_db_install.h"

const char* const kVekPathSeparators = "/";
const char kVekPathSeparator = '/';

void vek_make_folder(const std::string& path) {
  std::error_code ignored;
  std::filesystem::create_directory(path, ignored);
}

bool vek_file_exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

bool vek_copy_new_file(const std::string& from, const std::string& to) {
  std::error_code error;
  if (std::filesystem::exists(to, error)) return false;
  if (std::filesystem::copy_file(from, to, std::filesystem::copy_options::none, error)) {
    return true;
  }
  // A failed copy may leave a partial file, unless it failed because the target existed.
  if (error != std::errc::file_exists) std::filesystem::remove(to, error);
  return false;
}

bool vek_make_writable(const std::string& path) {
  std::error_code error;
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add, error);
  return !error;
}

bool vek_rename_new_file(const std::string& from, const std::string& to) {
  // rename() would replace an existing file: a second link fails instead when the name is taken.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

void vek_remove_file(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}
