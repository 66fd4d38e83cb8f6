#pragma once
// Files and the shell: deleting, path parts, existence, opening with the associated program,
// asking to save changes, temporary files, reading a text file, and the open-file dialog.

#include <cstddef>
#include <string>
#include <vector>

#include "kiv/core/kiv_interaction.h"

// One entry of an open-file dialog's filter, such as ("Scala File", "", ".scl").
class KivFileType {
 public:
  KivFileType() = default;
  KivFileType(const char* description, const char* prefix, const char* extension) {
    Set(description, prefix, extension);
  }
  virtual ~KivFileType() = default;

  void Clear();
  // Replaces each string whose argument is not null.
  bool Set(const char* description, const char* prefix, const char* extension);

  std::string description;  // "Scala File"
  std::string prefix;       // put before the '*' of the pattern; often empty
  std::string extension;    // with its dot: ".scl"
};

// 0 on success, else -1 with errno set.
int kiv_delete_file(const char* path);
// The file name part of a path (a pointer into it).
const char* kiv_path_file_name(const char* path);
// Removes the extension of the path's file name, in place.
void kiv_path_remove_extension(char* path);
void kiv_path_remove_extension(std::string& path);
// The path up to its last separator (the path itself when it has none).
std::string kiv_path_folder(const std::string& path);
bool kiv_path_exists(const char* path);

// Opens a file or web address with the shell's "open" verb; true when the shell accepted it.
// Never pass a path or address taken from a preset, a library or an exchange file.
bool kiv_shell_open(const char* file, const char* parameters);
bool kiv_shell_open_file(const char* file);

// Asks "Save changes to <kind> "<name>"?" (kind lower-cased): 1 Yes, 2 No, 3 Cancel.
int kiv_ask_save_changes(KivWindowHandle owner, const std::string& kind, const std::string& name);

// Creates an empty file with a unique name in the temporary folder; false when none was made.
bool kiv_temp_file_name(std::string& path);

// Reads a text file (text mode: line ends as lines) up to its first zero byte. False when the
// file's status cannot be read; true also when reading stopped early.
bool kiv_read_text_file(const char* path, std::string& text);

// The double-zero-terminated filter list of an open-file dialog: for each type with a prefix
// "<description> files (<prefix>*<extension>)" and "<prefix>*<extension>", then always
// "<description> files (*<extension>)" and "*<extension>"; with `all_files` "All files (*.*)"
// and "*.*". Null when the buffer cannot hold it with its terminator. With no types and no
// "All files" the list is empty (a single zero): a dialog then gets no filter at all.
char* kiv_build_file_filter(char* buffer, size_t size, const KivFileType* types, int count,
                            bool all_files);

// Shows the open-file dialog (through the interaction hook) and appends the chosen files'
// full paths, in UTF-8, to `paths`. `initial_folder` is UTF-8. `filter_index` receives the
// chosen filter, from 0. False when cancelled or failed.
bool kiv_open_file_dialog(KivWindowHandle owner, std::vector<std::string>& paths,
                          const char* title, const KivFileType* types, int count,
                          int* filter_index, const char* initial_folder, bool multiple,
                          bool all_files);

// Shows the save-file dialog (through the interaction hook), which asks before replacing a
// file, and gives the chosen full path in UTF-8. `initial_folder` and `initial_name` are UTF-8
// (either may be null); a name typed without an extension gets the type's. False when cancelled
// or failed.
bool kiv_save_file_dialog(KivWindowHandle owner, std::string& path, const char* title,
                          const KivFileType& type, const char* initial_folder,
                          const char* initial_name);

// The process's executable module (also in a plug-in: the host's program), fetched once.
void* kiv_module_handle();

// Thin shims over the C library.
size_t kiv_strlen(const char* text);
size_t kiv_wcslen(const wchar_t* text);
size_t kiv_mbstowcs(wchar_t* out, const char* text, size_t count);
bool kiv_iswspace(wchar_t c);
