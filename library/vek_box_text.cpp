/*
 * Converts UTF-8 to ANSI through the shared converter instance.
 */
#include "library/vek_box_text.h"

#include "kiv/services/kiv_utf8_converter.h"

std::string vek_box_text(const std::string& utf8) {
  std::string shown;
  KivUTF8Converter::Instance().Utf8ToAnsi(utf8, shown);
  return shown;
}
