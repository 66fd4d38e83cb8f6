/*
 * Wraps path, file and shell operations over the platform layer and runs the open and save dialogs
 * through the interaction hook. Initial folders and names go from UTF-8 to the ANSI code page on
 * the way in, and chosen paths are converted back on the way out. Both dialogs take their filter
 * from FileFilterPairs, whose texts each end in a zero, and then add the zero that closes the
 * list.
 */
#include "kiv/services/kiv_file_utils.h"

#include <sys/stat.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/core/kiv_interaction.h"
#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "kiv/platform/kiv_platform_services.h"

void KivFileType::Clear() {
  description.clear();
  prefix.clear();
  extension.clear();
}

// An empty string counts as a value and empties its field; only null leaves the field as it was.
// The result is true in either case.
bool KivFileType::Set(const char* new_description, const char* new_prefix,
                      const char* new_extension) {
  if (new_description) description = new_description;
  if (new_prefix) prefix = new_prefix;
  if (new_extension) extension = new_extension;
  return true;
}

int kiv_delete_file(const char* path) { return kiv_platform_delete_file(path); }

const char* kiv_path_file_name(const char* path) { return kiv_platform_path_file_name(path); }

void kiv_path_remove_extension(char* path) { kiv_platform_path_remove_extension(path); }

void kiv_path_remove_extension(std::string& path) {
  std::string copy = path;
  kiv_path_remove_extension(&copy[0]);
  // The call above shortens the text by writing into the buffer, which leaves the string's own
  // length unchanged. Assigning from c_str() cuts the result at the first zero.
  path = copy.c_str();
}

std::string kiv_path_folder(const std::string& path) {
  // The separator itself is dropped: "/a/b.scl" gives "/a", and "/b.scl" gives an empty string.
  const size_t last = path.find_last_of(kKivPlatformWindowsPaths ? "\\/" : "/");
  return last == std::string::npos ? path : path.substr(0, last);
}

bool kiv_path_exists(const char* path) { return path && kiv_platform_path_exists(path); }

bool kiv_shell_open(const char* file, const char* parameters) {
  return file && kiv_interaction().OpenWithShell(file, parameters ? parameters : "");
}

bool kiv_shell_open_file(const char* file) { return kiv_shell_open(file, nullptr); }

int kiv_ask_save_changes(KivWindowHandle owner, const std::string& kind, const std::string& name) {
  std::string lower_kind = kind;
  kiv_to_lower_ascii(lower_kind);
  const std::string question = "Save changes to " + lower_kind + " \"" + name + "\"?";
  // The answers are renumbered here, and anything other than 1 or 0 becomes 3, so an unexpected
  // answer counts as Cancel and not as No.
  switch (kiv_question_cancel_text(owner, question.c_str())) {
    case 1: return 1;  // Yes
    case 0: return 2;  // No
    default: return 3;  // Cancel
  }
}

bool kiv_temp_file_name(std::string& path) {
  std::string made;
  // On failure the caller's path keeps its old value.
  if (!kiv_platform_temp_file_name(&made)) return false;
  path = made;
  return true;
}

bool kiv_read_text_file(const char* path, std::string& text) {
  struct stat status;
  if (!path || stat(path, &status) != 0) return false;
  const size_t size = static_cast<size_t>(status.st_size);
  // The size on disk is an upper limit. In Windows text mode the 4 bytes of "a", carriage return,
  // line feed, "b" arrive as 3 characters, and the rest of the buffer stays zero.
  std::string buffer(size, '\0');
  std::ifstream in(path);  // text mode: Windows line ends arrive as line feeds
  if (in && size > 0) in.read(&buffer[0], static_cast<std::streamsize>(size));
  // Going through c_str() drops the unused zeros at the end. A file that has a status but cannot
  // be opened gives an empty text here, and still true.
  text = buffer.c_str();
  return true;
}

namespace {

// The filter list's pairs, each text followed by its zero, without the list's final zero.
std::string FileFilterPairs(const KivFileType* types, int count, bool all_files) {
  std::string filter;
  for (int i = 0; i < count; ++i) {
    const KivFileType& type = types[i];
    // A type with a prefix fills two places in the list, which shifts the filter index of the
    // types after it: behind one such type, the second type has index 2, counted from 0.
    if (!type.prefix.empty()) {
      filter += type.description + " files (" + type.prefix + "*" + type.extension + ")|" +
                type.prefix + "*" + type.extension + "|";
    }
    filter += type.description + " files (*" + type.extension + ")|*" + type.extension + "|";
  }
  if (all_files) filter += "All files (*.*)|*.*|";
  // The bars stand for zeros while the text is built, so a description, prefix or extension must
  // not contain one: it would split its entry.
  for (char& c : filter) {
    if (c == '|') c = '\0';
  }
  return filter;
}

// The open-file dialog's filter must fit a buffer of this size with its final zero.
constexpr size_t kFileFilterCapacity = 1024;

}  // namespace

char* kiv_build_file_filter(char* buffer, size_t size, const KivFileType* types, int count,
                            bool all_files) {
  const std::string filter = FileFilterPairs(types, count, all_files);
  // The size already counts the zero behind each text; the extra byte is the list's final zero.
  // "Scala File" with ".scl" and no prefix takes 25 + 6 = 31 bytes, so the buffer needs 32.
  if (!buffer || filter.size() + 1 > size) return nullptr;
  std::memcpy(buffer, filter.c_str(), filter.size() + 1);
  return buffer;
}

namespace {
std::string AnsiToUtf8(const std::string& ansi) {
  std::string utf8;
  KivUTF8Converter::Instance().AnsiToUtf8(ansi, utf8);
  return utf8;
}
}  // namespace

bool kiv_open_file_dialog(KivWindowHandle owner, std::vector<std::string>& paths,
                          const char* title, const KivFileType* types, int count,
                          int* filter_index, const char* initial_folder, bool multiple,
                          bool all_files) {
  KivOpenFileRequest request;
  request.owner = owner;
  request.title = title ? title : "";
  // No file types, or more than fit, leave the dialog without a filter.
  const std::string filter = FileFilterPairs(types, count, all_files);
  if (!filter.empty() && filter.size() + 1 <= kFileFilterCapacity) {
    request.filter = filter;
    // The pairs end in one zero; this second one closes the list and has to be counted in the
    // string's size.
    request.filter.push_back('\0');
  }
  if (initial_folder) KivUTF8Converter::Instance().Utf8ToAnsi(initial_folder, request.initial_folder);
  request.multiple = multiple;
  if (!kiv_interaction().ShowOpenFileDialog(request)) return false;
  // The request counts filters from 1. The index is stored before the answer is split, so it can
  // change even when the call then returns false.
  if (filter_index) *filter_index = request.filter_index - 1;

  // Split the answer at its zeros: one path, or a folder and the names chosen in it.
  std::vector<std::string> parts;
  size_t start = 0;
  // An empty part or the end of the string stops the walk. The texts "/a", "x.scl" and "y.scl"
  // give three parts, and so the paths "x.scl" and "y.scl" inside "/a".
  while (start < request.files.size() && request.files[start]) {
    const size_t end = request.files.find('\0', start);
    // The last part may come without a closing zero.
    const size_t stop = end == std::string::npos ? request.files.size() : end;
    parts.push_back(request.files.substr(start, stop - start));
    start = stop + 1;
  }
  if (parts.empty()) return false;
  if (parts.size() == 1) {
    paths.push_back(AnsiToUtf8(parts[0]));
    return true;
  }
  const std::string folder = AnsiToUtf8(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    paths.push_back(folder + kKivPathSeparator + AnsiToUtf8(parts[i]));
  }
  return true;
}

bool kiv_save_file_dialog(KivWindowHandle owner, std::string& path, const char* title,
                          const KivFileType& type, const char* initial_folder,
                          const char* initial_name) {
  char filter[1024];
  KivSaveFileRequest request;
  request.owner = owner;
  request.title = title ? title : "";
  // When the filter does not fit, the dialog is still shown, only without one.
  if (kiv_build_file_filter(filter, sizeof filter, &type, 1, false)) {
    // The scan looks for two zeros in a row, and adding 2 keeps both. One type always yields a
    // pair of texts, so the buffer is sure to hold such an end.
    size_t length = 0;
    while (filter[length] || filter[length + 1]) ++length;
    request.filter.assign(filter, length + 2);
  }
  KivUTF8Converter& converter = KivUTF8Converter::Instance();
  if (initial_folder) converter.Utf8ToAnsi(initial_folder, request.initial_folder);
  if (initial_name) converter.Utf8ToAnsi(initial_name, request.initial_name);
  // The extension is passed without its dot: ".scl" becomes "scl".
  request.default_extension = type.extension.empty() || type.extension[0] != '.'
                                  ? type.extension
                                  : type.extension.substr(1);
  // An accepted dialog that names no file is treated like a cancelled one, and the caller's path
  // is left alone.
  if (!kiv_interaction().ShowSaveFileDialog(request) || request.file.empty()) return false;
  path = AnsiToUtf8(request.file);
  return !path.empty();
}

void* kiv_module_handle() {
  static void* const handle = kiv_platform_process_module();
  return handle;
}

size_t kiv_strlen(const char* text) { return std::strlen(text); }
size_t kiv_wcslen(const wchar_t* text) { return std::wcslen(text); }
// When count runs out before the text ends, out gets no terminating zero; an invalid sequence
// gives size_t(-1).
size_t kiv_mbstowcs(wchar_t* out, const char* text, size_t count) {
  return std::mbstowcs(out, text, count);
}
bool kiv_iswspace(wchar_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }
