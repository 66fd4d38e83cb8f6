#include "tools/factory_library/factory_layout.h"

#include <set>

#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_text_encoding.h"

namespace {

const char* const kKinds[] = {"root",   "module-folder", "instrument-folder", "instrument",
                              "imports-folder", "folder",  "preset",            "midi-link"};

bool known_kind(const std::string& kind) {
  for (const char* known : kKinds) {
    if (kind == known) return true;
  }
  return false;
}

}  // namespace

std::vector<FactoryEntry> factory_text_entries(const std::string& text) {
  std::vector<std::string> lines;
  kiv_split(text, '\n', lines);
  std::vector<std::pair<int, std::vector<std::string>>> entries;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    kiv_trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    kiv_split(line, '|', fields);
    for (std::string& field : fields) kiv_trim(field);
    entries.emplace_back(static_cast<int>(i + 1), fields);
  }
  return entries;
}

bool read_factory_layout(const std::string& text, std::vector<FactoryNode>& nodes,
                         std::string& error) {
  for (const auto& [line, fields] : factory_text_entries(text)) {
    FactoryNode node;
    node.line = line;
    if (fields.size() < 2 || fields.size() > 4 || !known_kind(fields[0]) || fields[1].empty() ||
        (fields.size() == 4 && fields[3] != "default")) {
      error = "layout line " + std::to_string(node.line) +
              ": expected kind | path [| file [| default]]";
      return false;
    }
    node.kind = fields[0];
    node.path = fields[1];
    if (fields.size() > 2) node.file = fields[2];
    node.is_default = fields.size() == 4;
    nodes.push_back(node);
  }
  return true;
}

bool read_factory_bank(const std::string& text, std::vector<FactoryProgram>& programs,
                       std::string& error) {
  std::set<int> numbers;
  for (const auto& [line, fields] : factory_text_entries(text)) {
    FactoryProgram program;
    program.line = line;
    const std::string number = fields.empty() ? std::string() : fields[0];
    const bool digits = !number.empty() && number.size() <= 3 &&
                        number.find_first_not_of("0123456789") == std::string::npos;
    program.number = digits ? std::stoi(number) : 0;
    if (fields.size() != 2 || program.number < 1 || program.number > 128 || fields[1].empty()) {
      error = "bank line " + std::to_string(line) + ": expected program 1..128 | preset path";
      return false;
    }
    if (!numbers.insert(program.number).second) {
      error = "bank line " + std::to_string(line) + ": program " + number + " is given twice";
      return false;
    }
    program.preset_path = fields[1];
    programs.push_back(program);
  }
  return true;
}
