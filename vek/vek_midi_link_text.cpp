/*
 * Translates MIDI links between nested block text and a flat list. Both directions keep a stack of
 * open block names: the reader copies it into each link's path, and the writer compares it with
 * the next link's path to decide which blocks to close and open. The reader goes word by word, so
 * line breaks and indentation carry no meaning.
 */
#include "vek/vek_midi_link_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "modular/parameter_text.h"

namespace {

constexpr int kLastParameterId = 65535;
constexpr int kOmniChannel = 17;
constexpr int kLastController = 129;

// A fixed set of characters, where std::isspace would follow the process's locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text's white-space separated words, one at a time.
class Words {
 public:
  explicit Words(const std::string& text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Next(std::string& word) {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
    if (p_ == end_) return false;
    const char* start = p_;
    while (p_ < end_ && !IsSpace(*p_)) ++p_;
    word.assign(start, p_);
    return true;
  }

 private:
  const char* p_;
  const char* end_;
};

// The next word read whole as a number (an optional '+' first); false when it is none.
template <class Number, class... Format>
bool ReadWhole(Words& words, Number& value, Format... format) {
  std::string word;
  if (!words.Next(word)) return false;
  const char* first = word.data();
  const char* last = first + word.size();
  if (first < last && *first == '+') ++first;
  // The format pack is empty for integers and holds the chars_format for floating-point numbers.
  const std::from_chars_result result = std::from_chars(first, last, value, format...);
  // The word must be used up: from_chars reads 12 from "12x" and reports no error, but stops
  // before the end.
  return result.ec == std::errc() && result.ptr == last;
}

// A decimal integer within the limits.
bool ReadInteger(Words& words, int low, int high, int& value) {
  int parsed = 0;
  if (!ReadWhole(words, parsed) || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// A finite decimal number that a float holds.
bool ReadNumber(Words& words, float& value) {
  double parsed = 0;
  // Tested after narrowing: 1e39 is finite as a double but becomes infinite as a float.
  if (!ReadWhole(words, parsed, std::chars_format::general) ||
      !std::isfinite(static_cast<float>(parsed))) {
    return false;
  }
  value = static_cast<float>(parsed);
  return true;
}

void Indent(std::string& text, size_t depth) { text.append(2 * depth, ' '); }

}  // namespace

bool vek_read_midi_link_text(const std::string& text, std::vector<VekMidiLinkEntry>& links) {
  links.clear();
  Words words(text);
  std::vector<std::string> open;
  std::string word;
  while (words.Next(word)) {
    if (word == "{") {
      std::string name;
      if (!words.Next(name)) return false;
      open.push_back(name);
    } else if (word == "}") {
      if (open.empty()) return false;
      open.pop_back();
    } else {
      VekMidiLinkEntry link;
      if (!ReadInteger(words, 0, kLastParameterId, link.parameter_id) ||
          !ReadInteger(words, 1, kOmniChannel, link.channel) ||
          !ReadInteger(words, 0, kLastController, link.controller) ||
          !ReadNumber(words, link.minimum) || !ReadNumber(words, link.maximum)) {
        return false;
      }
      // With "pm" open, a line starting with String_And_Excitators gets the path pm,
      // String_And_Excitators.
      link.path = open;
      link.path.push_back(word);
      links.push_back(std::move(link));
    }
  }
  return true;
}

std::string vek_write_midi_link_text(const std::vector<t_midi_link_export>& links) {
  std::string text;
  std::vector<std::string> open;
  for (const t_midi_link_export& link : links) {
    // Without a component there is no module to name, and size() - 1 below would wrap around.
    if (link.path.empty()) continue;
    const size_t block_depth = link.path.size() - 1;
    size_t shared = 0;
    // With a, b open and the next path a, c, m, shared ends at 1: b is closed, c is opened and m
    // goes on the link line.
    while (shared < open.size() && shared < block_depth && open[shared] == link.path[shared]) {
      ++shared;
    }
    while (open.size() > shared) {
      // Popped before indenting, so that the "}" lines up with its "{".
      open.pop_back();
      Indent(text, open.size());
      text += "}\n";
    }
    while (open.size() < block_depth) {
      Indent(text, open.size());
      // The number of open blocks is also the index of the next path component to open, so the
      // push must come after this line.
      text += "{ " + link.path[open.size()] + "\n";
      open.push_back(link.path[open.size()]);
    }
    Indent(text, open.size());
    text += link.path.back() + ' ' + std::to_string(link.parameter_id) + ' ' +
            std::to_string(link.channel) + ' ' + std::to_string(link.controller) + ' ' +
            parameter_value_text(link.minimum) + ' ' + parameter_value_text(link.maximum) + "\n";
  }
  while (!open.empty()) {
    open.pop_back();
    Indent(text, open.size());
    text += "}\n";
  }
  return text;
}
