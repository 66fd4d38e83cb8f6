/*
 * Turns paths into one absolute backslash form and finds the system's folders. kiv_path_normalize
 * and kiv_path_combine call each other: a relative path is normalised by combining it with the
 * current directory, and a combined path is normalised again at the end. Shell, temporary and
 * module paths pass through FolderPath, which picks the form of the build. A failed platform call
 * gives an empty string.
 */
#include "kiv/services/kiv_path.h"

#include <string>

#include "kiv/services/kiv_file_utils.h"
#include "kiv/platform/kiv_platform_services.h"

namespace {

// A folder as the system gave it, in the path form of this build.
KivWString FolderPath(const std::string& folder) {
  if (kKivPlatformWindowsPaths) return kiv_path_normalize(KivWString::FromAnsi(folder.c_str()));
  // Other builds keep '/' as the separator, so just the trailing ones go; the length test keeps
  // the root "/".
  KivWString path = KivWString::FromAnsi(folder.c_str());
  while (path.Length() > 1 && path.EndsWith(u'/')) path = path.Mid(0, path.Length() - 1);
  return path;
}
}  // namespace

bool kiv_path_is_absolute(const KivWString& path) {
  return path.StartsWith(u'/') || path.StartsWith(u'\\') ||
         (path.Length() >= 2 && path.Data()[1] == u':');
}

KivWString kiv_path_normalize(const KivWString& input) {
  if (input.IsEmpty()) return input;
  KivWString path = input.Replace(u'/', u'\\').Unquote();
  if (path.StartsWith(u'\\')) {
    // Two leading '\' mark a network path, which has no drive to add. With the current directory
    // "C:\work", "\lib" becomes "C:" + "\lib".
    if (path.Length() < 2 || path.Data()[1] != u'\\') {
      path = KivWString::Concat(kiv_current_directory().Mid(0, 2), path);
    }
  } else if (path.Find(u':') < 0) {
    const KivWString current = kiv_current_directory();
    // Only an absolute current directory can anchor a relative path (and end the recursion).
    if (kiv_path_is_absolute(current)) return kiv_path_combine(current, path);
  }
  int end = path.Length();
  while (end > 1 && path.Data()[end - 1] == u'\\') --end;
  return path.Mid(0, end);
}

KivWString kiv_path_combine(const KivWString& base_path, const KivWString& relative_path) {
  if (kiv_path_is_absolute(relative_path)) return kiv_path_normalize(relative_path);
  KivWString base = base_path;
  KivWString relative = relative_path;
  if (relative.StartsWith(u'.')) {
    relative = relative.Replace(u'/', u'\\').TrimLeft();
    // Each turn folds one leading component: base "C:\a\b" with "..\..\c" goes to "C:\a" and
    // "..\c", then to "C:" and "c", and ends as "C:\c".
    while (relative.StartsWith(u'.')) {
      const int length = relative.Length();
      const char16_t second = length > 1 ? relative.Data()[1] : 0;
      const char16_t third = length > 2 ? relative.Data()[2] : 0;
      if (second == u'.' && (third == u'\\' || length == 2)) {
        const int last = base.ReverseFind(u'\\');
        // With no '\' left after the first position the base stays, so surplus ".." components
        // stop at the drive.
        if (last > 0) base = base.Mid(0, last);
        relative = relative.Right(3);  // empty when ".." ends the text
      } else if (second == u'\\') {
        relative = relative.Right(2);
      } else {
        break;  // a name that begins with one or two dots
      }
    }
  }
  if (!base.EndsWith(u'\\')) base.AppendChar(u'\\');
  return kiv_path_normalize(KivWString::Concat(base, relative));
}

KivWString kiv_special_folder(int csidl) {
  std::string folder;
  if (!kiv_platform_special_folder(csidl, false, &folder)) return KivWString();
  return FolderPath(folder);
}

KivWString kiv_standard_folder(int kind) {
  std::string folder;
  switch (kind) {
    case 0:
    case 1: return kiv_special_folder(kKivCsidlPersonal);
    case 2: return kiv_special_folder(kKivCsidlDesktop);
    case 3: return kiv_special_folder(kKivCsidlAppData);
    case 4: return kiv_special_folder(kKivCsidlCommonAppData);
    case 5:
      if (!kiv_platform_temp_folder(&folder)) return KivWString();
      return FolderPath(folder);
    case 6:
    case 7:
      if (!kiv_platform_module_file_name(kiv_module_handle(), &folder)) return KivWString();
      return FolderPath(folder);
    case 8: return kiv_special_folder(kKivCsidlProgramFiles);
    default: return KivWString();
  }
}

KivWString kiv_current_directory() {
  std::string folder;
  if (!kiv_platform_current_directory(&folder)) return KivWString();
  // Normalising a path that starts with '/' would ask for the current directory again and never
  // end, so these builds skip it.
  if (!kKivPlatformWindowsPaths) return FolderPath(folder);
  // Normalising a drive-rooted path never asks for the current directory again.
  return kiv_path_normalize(KivWString::FromAnsi(folder.c_str()));
}
