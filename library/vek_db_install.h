#pragma once
// The file operations of the first-run installation (one implementation per platform).

#include <string>

// The characters that separate folders in a path.
extern const char* const kVekPathSeparators;
// The separator used to join paths.
extern const char kVekPathSeparator;

// Creates one folder; failures (it exists already, or cannot be made) are the caller's to see.
void vek_make_folder(const std::string& path);
bool vek_file_exists(const std::string& path);
// Copies the file; false when the copy fails or the target exists (it is never overwritten). A
// failed copy leaves nothing behind.
bool vek_copy_new_file(const std::string& from, const std::string& to);
// Gives the file normal attributes, so that a copy of a read-only file is writable.
bool vek_make_writable(const std::string& path);
// Gives the file its new name in one step; false when that fails or a file of the new name
// exists (it is never overwritten). Both names are in the same folder.
bool vek_rename_new_file(const std::string& from, const std::string& to);
void vek_remove_file(const std::string& path);
