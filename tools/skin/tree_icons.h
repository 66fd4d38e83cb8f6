#pragma once
// The library browser's twelve row icons (16 x 16, 32-bit with an alpha channel and a mask),
// simple pixel drawings of our own: folders, a string instrument, rack modules, preset sheets, a
// MIDI socket and a keyboard.

#include <string>

// Writes them as .ico files, by their resource names, into the folder.
bool write_tree_icons(const std::string& folder);
