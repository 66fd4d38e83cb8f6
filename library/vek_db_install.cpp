#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

#include "kiv/services/kiv_registry.h"
#include "library/kiv_db.h"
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

// A name beside the target that no other installation uses, in this process or another.
std::string temporary_name(const std::string& target) {
  static std::atomic<unsigned> count{0};
  static const unsigned process_key = [] {
    try {
      return static_cast<unsigned>(std::random_device()());
    } catch (const std::exception&) {
      return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&count));
    }
  }();
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08x-%u.part", process_key, count++);
  return target + suffix;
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
  if (vek_file_exists(target)) return false;
  // The copy is made under another name and appears under the target's name whole, in one
  // step: another instance starting meanwhile finds no library or a whole one.
  const std::string temporary = temporary_name(target);
  if (!vek_copy_new_file(shipped, temporary)) return false;
  // A copy that cannot be made writable must not be installed: the next start would take it as
  // the user's library.
  if (!vek_make_writable(temporary)) {
    vek_remove_file(temporary);
    return false;
  }
  if (vek_rename_new_file(temporary, target)) return true;
  vek_remove_file(temporary);
  // Another instance installed the library meanwhile, the same way: that one is whole.
  return vek_file_exists(target);
}

bool kiv_install_database(const std::string& target) {
  std::string installation_folder;
  if (!kiv_installation_path(installation_folder)) installation_folder.clear();
  return kiv_install_database_from(installation_folder, target);
}

bool kiv_settle_database(const std::string& path) {
  constexpr int kBusy = 5;
  try {
    KivDb db(path);  // opening takes back what a writer that crashed left half-done
    db.SetBusyTimeout(0);
    // Leaving the write-ahead journal copies it into the file, and needs the file alone: it
    // fails while another connection has the file open.
    if (db.QueryFirstText("PRAGMA journal_mode = DELETE;") != "delete") return false;
    db.Exec("BEGIN EXCLUSIVE; ROLLBACK;");  // nobody is writing either
    return true;
  } catch (const KivDbException& e) {
    return (e.GetCode() & 0xFF) != kBusy;
  }
}

const char* const kVekShippedLibraryPath = "Database\\OriginalDatabase.qdb";
