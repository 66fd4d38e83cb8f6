#pragma once
// Resource look-ups of the Windows build.

#include <windows.h>

#include <string>

// An EnumResourceNamesA callback that keeps the first name it is given ("#<n>" for a resource
// named by a number) and ends the enumeration.
BOOL CALLBACK kiv_enum_first_resource_name(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR);
// The name kept by kiv_enum_first_resource_name.
const std::string& kiv_first_resource_name();

// The module that the toolkit's resources (bitmaps, menus, cursors) and window classes belong
// to: the instance set by the library's load entry, else the process's executable.
HMODULE kiv_resource_module();
