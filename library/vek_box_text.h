#pragma once
// The toolkit's message boxes show the ANSI code page, while the library's names and texts are
// UTF-8 throughout: a library text goes into a box through here (a character the code page lacks
// shows as its default character).

#include <string>

std::string vek_box_text(const std::string& utf8);
