#pragma once
// The seam under the toolkit's services (text conversion, names, settings, folders, files,
// timers). The Windows build implements it with Win32 (kiv_platform_services_win32.cpp); the
// native build with small stand-ins (kiv_platform_services_posix.cpp): code page 1252, an
// in-memory settings store, standard folders under a temporary home.

#include <cstdint>
#include <string>

// --- Code page -------------------------------------------------------------------------------

// Converts text of the system's ANSI code page to UTF-16 (up to its first zero byte). False when
// the conversion fails; the output is then empty.
bool kiv_platform_ansi_to_wide(const std::string& ansi, std::u16string* wide);

// The bytes of the ANSI code page for one UTF-16 unit; the code page's default character for a
// unit it cannot show.
std::string kiv_platform_wide_unit_to_ansi(char16_t unit);

// --- Names -----------------------------------------------------------------------------------

// The text form of a new UUID: 36 characters, lower-case hexadecimal groups of 8, 4, 4, 4 and
// 12 digits separated by '-' (whatever the system gave, should it give something else).
std::string kiv_platform_new_uuid_text();

// Compares two texts of the ANSI code page for sorting by the user's locale: -1, 0 or 1 (0 also
// when the comparison fails).
int kiv_platform_collate_compare(const std::string& a, const std::string& b);
