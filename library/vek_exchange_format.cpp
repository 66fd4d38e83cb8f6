/*
 * Supplies the names an exchange document is built from, and formats and parses its item
 * references. Both directions share one form, so "Preset 7" comes back as kind "Preset" and number
 * 7.
 */
#include "library/vek_exchange_format.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "kiv/services/kiv_registry.h"

std::string vek_exchange_tag() {
  const std::string tag = kiv_exchange_source();
  return tag.empty() ? "lyrant-exchange-file" : tag;
}

std::string vek_exchange_extension() {
  const std::string extension = kiv_exchange_extension();
  return extension.empty() ? ".lxf" : extension;
}

const char* vek_item_kind_name(VekDbTree::EType kind) {
  switch (kind) {
    case VekDbTree::eInstrument: return "Instrument";
    case VekDbTree::eModule: return "Module";
    case VekDbTree::ePreset: return "Preset";
    case VekDbTree::eLibrary: return "Library";
    case VekDbTree::eSoundFile: return "SoundFile";
    case VekDbTree::eMidiLink: return "MidiLink";
    case VekDbTree::eFolder: return "Folder";
    case VekDbTree::ePerformance: return "Performance";
    default: return "";
  }
}

std::string vek_format_item_ref(VekDbTree::EType kind, int number) {
  return std::string(vek_item_kind_name(kind)) + " " + std::to_string(number);
}

// Both outputs are set only on success. The kind word is not compared with the known kinds; that
// is left to the caller.
bool vek_parse_item_ref(const std::string& text, std::string& kind, int& number) {
  constexpr size_t kMaxKindLength = 255;
  const size_t blank = text.find(' ');
  if (blank == std::string::npos || blank == 0 || blank > kMaxKindLength) return false;
  const std::string digits = text.substr(blank + 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  // Overflow shows only in errno, so it is cleared first. Where long has 64 bits, 3000000000
  // parses without an error and the INT_MAX test refuses it.
  errno = 0;
  const long value = std::strtol(digits.c_str(), nullptr, 10);
  if (errno == ERANGE || value > INT_MAX) return false;
  kind = text.substr(0, blank);
  number = static_cast<int>(value);
  return true;
}
