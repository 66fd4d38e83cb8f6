#include "tools/render/factory_manifest.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "kiv/services/kiv_file_utils.h"
#include "tools/factory_library/factory_layout.h"

namespace {

constexpr const char* kFamilies[] = {"bowed", "struck", "plucked", "synth"};
constexpr const char* kTunings[] = {"equal", "bow", "scale", "free"};
constexpr const char* kImages[] = {"solo", "spread"};
constexpr const char* kCharacters[] = {"tremolo", "arpeggio",  "ping-pong",
                                       "inharmonic", "prepared", "rattle"};
// The words that say why a preset is not meant to sound at the played pitch.
constexpr const char* kFreeReasons[] = {"arpeggio", "inharmonic", "prepared", "rattle"};
constexpr const char* kRelations[] = {"shorter than", "as long as", "brighter than"};
// The upper limits of the brightness classes, in Hz of spectral centroid.
struct BrightnessClass {
  const char* name;
  double below_hz;
};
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
  return !in.fail() && in.eof();
}

// "a-b" into two numbers.
bool Range(const std::string& text, double* low, double* high) {
  const size_t dash = text.find('-', 1);
  return dash != std::string::npos && Number(text.substr(0, dash), low) &&
         Number(text.substr(dash + 1), high) && *low <= *high;
}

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
  if (fields.size() < 9 || fields.size() > 10 || fields[0].empty() ||
      !OneOf(fields[1], kFamilies)) {
    return false;
  }
  entry->file = fields[0];
  entry->family = fields[1];
  double low = 0, high = 0;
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
  entry->image = fields[8];
  if (fields.size() == 10) {
    std::istringstream words(fields[9]);
    for (std::string word; words >> word;) entry->character.push_back(word);
  }
  const bool free_with_reason =
      std::any_of(entry->character.begin(), entry->character.end(),
                  [](const std::string& word) { return OneOf(word, kFreeReasons); });
  return OneOf(entry->tuning, kTunings) && (entry->tuning != "free" || free_with_reason) &&
         Number(fields[7], &entry->tail_max_s) && entry->tail_max_s > 0 &&
         OneOf(entry->image, kImages) &&
         std::all_of(entry->character.begin(), entry->character.end(),
                     [](const std::string& word) { return OneOf(word, kCharacters); });
}

}  // namespace

bool ManifestEntry::Has(const std::string& word) const {
  return std::find(character.begin(), character.end(), word) != character.end();
}

bool read_factory_manifest(const std::string& text, std::vector<ManifestEntry>* entries,
                           std::vector<ManifestComparison>* comparisons, std::string* error) {
  entries->clear();
  comparisons->clear();
  for (const auto& [line, fields] : factory_text_entries(text)) {
    if (fields.size() == 3) {
      if (fields[0].empty() || fields[2].empty() || !OneOf(fields[1], kRelations)) {
        *error = "manifest line " + std::to_string(line) +
                 ": expected file | shorter than, as long as or brighter than | file";
        entries->clear();
        comparisons->clear();
        return false;
      }
      comparisons->push_back(ManifestComparison{fields[0], fields[1], fields[2], line});
      continue;
    }
    ManifestEntry entry;
    entry.line = line;
    if (!Entry(fields, &entry)) {
      *error = "manifest line " + std::to_string(entry.line) +
               ": expected file | family | notes | attack ms | decay s | brightness | tuning | "
               "tail s | image [| character]";
      entries->clear();
      comparisons->clear();
      return false;
    }
    entries->push_back(entry);
  }
  return true;
}

bool read_factory_manifest_by_name(const std::string& path, FactoryManifest* manifest,
                                   std::string* error) {
  *manifest = FactoryManifest{};
  const size_t slash = path.find_last_of("/\\");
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
  std::vector<ManifestComparison> comparisons;
  std::vector<FactoryNode> nodes;
  if (!read_factory_manifest(manifest_text, &entries, &comparisons, error) ||
      !read_factory_layout(layout_text, nodes, *error)) {
    return false;
  }
  // The name of the layout's preset of `file`; false when there is none.
  const auto name_of = [&](const std::string& file, int line, std::string* name) {
    const auto node = std::find_if(nodes.begin(), nodes.end(), [&](const FactoryNode& n) {
      return n.kind == "preset" && n.file == file;
    });
    if (node == nodes.end()) {
      *error = "manifest line " + std::to_string(line) + ": no preset of the layout is " + file;
      *manifest = FactoryManifest{};
      return false;
    }
    *name = node->path.substr(node->path.rfind('/') + 1);
    return true;
  };
  for (const ManifestEntry& entry : entries) {
    std::string name;
    if (!name_of(entry.file, entry.line, &name)) return false;
    manifest->by_name[name] = entry;
  }
  for (ManifestComparison comparison : comparisons) {
    if (!name_of(comparison.preset, comparison.line, &comparison.preset) ||
        !name_of(comparison.other, comparison.line, &comparison.other)) {
      return false;
    }
    manifest->comparisons.push_back(comparison);
  }
  return true;
}

const char* brightness_class(double centroid_hz) {
  for (const BrightnessClass& c : kBrightness) {
    if (centroid_hz < c.below_hz) return c.name;
  }
  return kBrightness[std::size(kBrightness) - 1].name;
}

int reference_note(const ManifestEntry& entry) {
  return std::clamp(60, entry.lowest_note, entry.highest_note);
}
