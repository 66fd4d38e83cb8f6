#pragma once
// The library hands names and texts over in UTF-8, as it stores them. The application core holds
// them in the ANSI code page, the form its host interfaces (program names, the plug-in calls)
// take: it converts where it reads from the library and where it stores into it.

#include <string>

#include "kiv/services/kiv_utf8_converter.h"

inline std::string vek_from_library(const std::string& utf8) {
  std::string local;
  KivUTF8Converter::Instance().Utf8ToAnsi(utf8, local);
  return local;
}

inline std::string vek_to_library(const std::string& local) {
  std::string utf8;
  KivUTF8Converter::Instance().AnsiToUtf8(local, utf8);
  return utf8;
}
