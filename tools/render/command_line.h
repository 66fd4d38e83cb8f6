#pragma once
// What the command-line tools share: their arguments in UTF-8, and whole numbers within a range.

#include <string>
#include <vector>

// The program's arguments after its name, in UTF-8 (Windows hands them over in UTF-16).
std::vector<std::string> command_line_arguments(int argc, char** argv);

// A whole decimal number within low..high and nothing else.
bool parse_whole_number(const std::string& text, long long low, long long high, long long* value);
