#include "kiv/kiv_registry.h"
#include "library/vek_db.h"
#include "library/vek_db_install.h"

namespace {

bool is_separator(char c) {
  for (const char* s = kVekPathSeparators; *s; ++s) {
    if (*s == c) return true;
  }
  return false;
}

// Creates every folder of the chain that ends with the target's folder.
void make_folder_chain(const std::string& target) {
  size_t end = target.size();
  while (end > 0 && !is_separator(target[end - 1])) --end;
  for (size_t i = 1; i < end; ++i) {
    if (is_separator(target[i])) vek_make_folder(target.substr(0, i));
  }
}

}  // namespace

bool kiv_install_database_from(const std::string& installation_folder, const std::string& target) {
  make_folder_chain(target);
  if (installation_folder.empty()) return false;
  std::string shipped = installation_folder;
  if (!is_separator(shipped.back())) shipped += kVekPathSeparator;
  for (const char* c = kVekShippedLibraryPath; *c; ++c) {
    shipped += *c == '\\' ? kVekPathSeparator : *c;
  }
  if (!vek_copy_new_file(shipped, target)) return false;
  // A copy that cannot be made writable must not stay: the next start would take it as the
  // user's library.
  if (!vek_make_writable(target)) {
    vek_remove_file(target);
    return false;
  }
  return true;
}

bool kiv_install_database(const std::string& target) {
  std::string installation_folder;
  if (!kiv_installation_path(installation_folder)) installation_folder.clear();
  return kiv_install_database_from(installation_folder, target);
}

const char* const kVekShippedLibraryPath = "Database\\OriginalDatabase.qdb";
