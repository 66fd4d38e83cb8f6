#pragma once
// The preset text of an empty program: the clock, keyboard, portamento, vibrato, effects,
// volume, output and recorder settings a new program starts from. Blocks of modules the text
// does not name keep their values when it is read. One constant serves the program bank's
// empty entries and the defaults of a new document.

#include <string>

const std::string& vek_default_program_text();
