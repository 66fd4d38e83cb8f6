#pragma once
// The plug-in file and the files it loads beside itself, through the system's loader: a Windows
// DLL, or in the native build a shared object.

#include <filesystem>

using KitModule = void*;

// The folder that holds the plug-in file (the module this code is linked into); false when the
// system cannot tell.
bool kit_plugin_folder(std::filesystem::path* folder);

// Loads a file by its full path; null when it does not load. The system shows no box of its
// own for a file that is missing or no module.
KitModule kit_load_module(const std::filesystem::path& file);
// An export of a loaded module; null when it has none of that name.
void* kit_module_export(KitModule module, const char* name);
void kit_free_module(KitModule module);
