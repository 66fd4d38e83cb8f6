/*
 * Parses the manifest text into entries and answers questions about a single entry. Small parsers
 * for numbers, ranges and decay build up to Entry, which checks one line's eight fields;
 * read_factory_manifest runs it over the text, and read_factory_manifest_by_name then joins the
 * result with the layout to key it by preset name. The remaining functions derive a brightness
 * class and the notes to measure.
 */
#include "tools/render/factory_manifest.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "kiv/services/kiv_file_utils.h"
#include "tools/factory_library/factory_layout.h"

namespace {

constexpr const char* kFamilies[] = {"bowed", "struck", "plucked", "synth"};
constexpr const char* kTunings[] = {"equal", "bow", "scale", "free"};
// The upper limits of the brightness classes, in Hz of spectral centroid.
struct BrightnessClass {
  const char* name;
  double below_hz;
};
// Sorted by rising limit, which brightness_class relies on; the last limit is high enough to take
// whatever the others leave.
constexpr BrightnessClass kBrightness[] = {
    {"dark", 700}, {"warm", 1400}, {"bright", 2800}, {"brilliant", 1e30}};

template <size_t N>
bool OneOf(const std::string& word, const char* const (&words)[N]) {
  return std::find_if(std::begin(words), std::end(words),
                      [&](const char* known) { return word == known; }) != std::end(words);
}

// A decimal number and nothing else (the classic locale's form).
bool Number(const std::string& text, double* value) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> *value;
  // Requiring the end of the text refuses trailing characters: "12x" and "12 " both fail.
  return !in.fail() && in.eof();
}

// "a-b" into two numbers.
bool Range(const std::string& text, double* low, double* high) {
  // The search starts at the second character so that a leading minus sign is not taken for the
  // separator: "-5-10" gives -5 and 10.
  const size_t dash = text.find('-', 1);
  return dash != std::string::npos && Number(text.substr(0, dash), low) &&
         Number(text.substr(dash + 1), high) && *low <= *high;
}

// Three forms are told apart: "held" sets a minimum of 1e30, "2-held" sets a minimum of 2 and
// leaves decay_max_s at 0, and "0.5-3" sets both limits. The held forms come first because Range
// accepts only numbers.
bool Decay(const std::string& text, ManifestEntry* entry) {
  if (text == "held") {
    entry->held_allowed = true;
    entry->decay_min_s = 1e30;
    return true;
  }
  const size_t dash = text.find('-', 1);
  if (dash != std::string::npos && text.substr(dash + 1) == "held") {
    entry->held_allowed = true;
    return Number(text.substr(0, dash), &entry->decay_min_s);
  }
  return Range(text, &entry->decay_min_s, &entry->decay_max_s);
}

bool Entry(const std::vector<std::string>& fields, ManifestEntry* entry) {
  if (fields.size() != 8 || fields[0].empty() || !OneOf(fields[1], kFamilies)) return false;
  entry->file = fields[0];
  entry->family = fields[1];
  double low = 0, high = 0;
  // Range has ensured low <= high, so these two tests keep both notes within 0..127.
  if (!Range(fields[2], &low, &high) || low < 0 || high > 127) return false;
  entry->lowest_note = static_cast<int>(low);
  entry->highest_note = static_cast<int>(high);
  if (!Range(fields[3], &entry->attack_min_ms, &entry->attack_max_ms)) return false;
  if (!Decay(fields[4], entry)) return false;
  entry->brightness = fields[5];
  if (std::none_of(std::begin(kBrightness), std::end(kBrightness),
                   [&](const BrightnessClass& c) { return entry->brightness == c.name; })) {
    return false;
  }
  entry->tuning = fields[6];
  return OneOf(entry->tuning, kTunings) && Number(fields[7], &entry->tail_max_s) &&
         entry->tail_max_s > 0;
}

}  // namespace

// All or nothing: one malformed line empties the entries gathered before it.
bool read_factory_manifest(const std::string& text, std::vector<ManifestEntry>* entries,
                           std::string* error) {
  entries->clear();
  for (const auto& [line, fields] : factory_text_entries(text)) {
    ManifestEntry entry;
    entry.line = line;
    if (!Entry(fields, &entry)) {
      *error = "manifest line " + std::to_string(entry.line) +
               ": expected file | family | notes | attack ms | decay s | brightness | tuning | "
               "tail s";
      entries->clear();
      return false;
    }
    entries->push_back(entry);
  }
  return true;
}

bool read_factory_manifest_by_name(const std::string& path,
                                   std::map<std::string, ManifestEntry>* by_name,
                                   std::string* error) {
  by_name->clear();
  const size_t slash = path.find_last_of("/\\");
  // The slash is kept, so "a/manifest.txt" leads to "a/layout.txt"; a bare file name gives an
  // empty folder and a plain "layout.txt".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string manifest_text, layout_text;
  if (!kiv_read_text_file(path.c_str(), manifest_text)) {
    *error = "cannot read the manifest " + path;
    return false;
  }
  const std::string layout_path = folder + "layout.txt";
  if (!kiv_read_text_file(layout_path.c_str(), layout_text)) {
    *error = "cannot read the layout " + layout_path;
    return false;
  }
  std::vector<ManifestEntry> entries;
  std::vector<FactoryNode> nodes;
  if (!read_factory_manifest(manifest_text, &entries, error) ||
      !read_factory_layout(layout_text, nodes, *error)) {
    return false;
  }
  for (const ManifestEntry& entry : entries) {
    const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const FactoryNode& n) {
      return n.kind == "preset" && n.file == entry.file;
    });
    if (node == nodes.end()) {
      *error = "manifest line " + std::to_string(entry.line) + ": no preset of the layout is " +
               entry.file;
      by_name->clear();
      return false;
    }
    (*by_name)[node->path.substr(node->path.rfind('/') + 1)] = entry;
  }
  return true;
}

// Limits are exclusive: 699 Hz is dark and 700 Hz is warm. The return after the loop covers a
// value that compares below no limit, such as NaN.
const char* brightness_class(double centroid_hz) {
  for (const BrightnessClass& c : kBrightness) {
    if (centroid_hz < c.below_hz) return c.name;
  }
  return kBrightness[std::size(kBrightness) - 1].name;
}

int reference_note(const ManifestEntry& entry) {
  // A range of 28-55 gives 55, one of 72-96 gives 72. The clamp needs lowest_note <= highest_note,
  // which parsing ensures.
  return std::clamp(60, entry.lowest_note, entry.highest_note);
}

// For 28-67 the result is 28, 36, 48, 60, 67. The loop leaves out both ends, so an end that is
// itself a C appears once, and a range of one note yields one note.
std::vector<int> pitch_notes(const ManifestEntry& entry) {
  std::vector<int> notes{entry.lowest_note};
  for (int note = entry.lowest_note + 1; note < entry.highest_note; ++note) {
    if (note % 12 == 0) notes.push_back(note);
  }
  if (entry.highest_note != entry.lowest_note) notes.push_back(entry.highest_note);
  return notes;
}
