#include "tools/factory_library/factory_layout.h"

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

bool read_factory_layout(const std::string& text, std::vector<FactoryNode>& nodes,
                         std::string& error) {
  std::vector<std::string> lines;
  kiv_split(text, '\n', lines);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    kiv_trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    kiv_split(line, '|', fields);
    for (std::string& field : fields) kiv_trim(field);
    FactoryNode node;
    node.line = static_cast<int>(i + 1);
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
