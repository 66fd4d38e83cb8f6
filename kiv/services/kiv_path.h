#pragma once
// Windows paths held in KivWString: normalisation, combination, the standard folders.

#include "kiv/services/kiv_wstring.h"

// The shell folder identifiers of kiv_special_folder.
constexpr int kKivCsidlDesktop = 0x0000;
constexpr int kKivCsidlPersonal = 0x0005;
constexpr int kKivCsidlAppData = 0x001A;
constexpr int kKivCsidlCommonAppData = 0x0023;
constexpr int kKivCsidlProgramFiles = 0x0026;

// The absolute form of a path: '/' become '\', one pair of quotes goes, a path starting with a
// single '\' gets the current drive, a relative path is combined with the current directory,
// and trailing '\' go (except at the first position).
KivWString kiv_path_normalize(const KivWString& path);
// True when the path starts with '/' or '\' or its second unit is ':'.
bool kiv_path_is_absolute(const KivWString& path);
// `relative` in `base`, folding the leading "." and ".." components, normalised.
KivWString kiv_path_combine(const KivWString& base, const KivWString& relative);
// The shell folder of a kKivCsidl* identifier (not created when missing); empty on failure.
KivWString kiv_special_folder(int csidl);
// 0, 1 documents; 2 desktop; 3 the user's application data; 4 common application data;
// 5 the temporary folder; 6, 7 the program's executable file; 8 program files; else empty.
KivWString kiv_standard_folder(int kind);
KivWString kiv_current_directory();
