// Builds the shipped library ("Database\OriginalDatabase.qdb") from the layout, the item texts and
// the default program bank in library/factory, with the library's own classes:
//   factory_library <layout file> <output file>
// The bank is "bank.txt" beside the layout: its programs become the rows of the default MIDI bank
// that a fresh user library fills its program bank from. The file is written beside the output
// and moved into place only when complete.

#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kiv/services/kiv_file_utils.h"
#include "kiv/core/kiv_interaction.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_midi_program.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_schema.h"
#include "library/vek_db_tree.h"
#include "tools/factory_library/factory_layout.h"

namespace {

const char kAuthor[] = "Orvanel";
const char kCopyright[] = "Copyright (c) 2026 Orvanel. All rights reserved.";
// The factory items' dates, fixed so that every build makes the same rows.
const char kFactoryDate[] = "2026-01-01T00:00:00Z";

// Any box shown while building (an upgrade warning) is a failure of the build.
class RecordBoxes : public KivInteraction {
 public:
  KivAnswer ShowMessageBox(KivWindowHandle, const std::string& text, const std::string&,
                           KivBoxIcon, KivBoxButtons) override {
    texts.push_back(text);
    return KivAnswer::No;
  }
  std::vector<std::string> texts;
};

class FactoryBuilder {
 public:
  FactoryBuilder(VekDb& db, std::filesystem::path folder) : db_(db), folder_(std::move(folder)) {}

  void Add(const FactoryNode& node) {
    const size_t slash = node.path.rfind('/');
    const std::string name = slash == std::string::npos ? node.path : node.path.substr(slash + 1);
    const std::string parent_path = slash == std::string::npos ? "" : node.path.substr(0, slash);
    if (node.kind == "root") {
      if (!nodes_.empty() || !parent_path.empty()) Fail(node, "the root comes first, alone");
      Expect(node, AddFolder(name, VekDbTree::eRoot, 0) == 1, "the root is not node 1");
      nodes_[node.path] = Node{1, 0};
      return;
    }
    auto parent = nodes_.find(parent_path);
    if (parent == nodes_.end()) Fail(node, "its parent comes later or is missing");
    if (nodes_.count(node.path)) Fail(node, "a node of that path exists");
    const int parent_id = parent->second.id;
    const int owner = parent->second.patch;
    const std::tm date = kiv_parse_iso_date(kFactoryDate);
    if (node.kind == "module-folder") {
      nodes_[node.path] = Node{AddFolder(name, VekDbTree::eModuleFolder, parent_id), owner};
    } else if (node.kind == "instrument-folder") {
      nodes_[node.path] = Node{AddFolder(name, VekDbTree::ePatchFolder, parent_id), owner};
    } else if (node.kind == "imports-folder") {
      nodes_[node.path] = Node{AddFolder(name, VekDbTree::eImportsFolder, parent_id), owner};
    } else if (node.kind == "folder") {
      nodes_[node.path] = Node{AddFolder(name, VekDbTree::eFolder, parent_id), owner};
    } else if (node.kind == "instrument") {
      KivDbRowPtr patch = db_.Patches().Create(parent_id, name, kAuthor, kCopyright, "",
                                               ReadText(node), date, date, false, 0, 2, 0, 0);
      const int patch_id = patch->GetId();
      instruments_[patch_id] = patch;
      KivDbRowPtr tree = db_.Tree().GetByTypeAndItem(VekDbTree::eInstrument, patch_id);
      nodes_[node.path] = Node{tree->GetId(), patch_id};
    } else if (node.kind == "preset" || node.kind == "midi-link") {
      if (owner == 0) Fail(node, "it lies below no instrument");
      const std::string text = ReadText(node);
      if (text.empty()) Fail(node, "its text is empty");
      KivDbRowPtr item;
      if (node.kind == "preset") {
        item = db_.Presets().Create(parent_id, name, kAuthor, kCopyright, "", text, date, date,
                                    owner);
        presets_[node.path] = item->GetId();
        if (node.is_default) instruments_[owner].As<VekDbPatch>()->SetDefaultPreset(item);
      } else {
        item = db_.MidiLinks().Create(parent_id, name, kAuthor, kCopyright, "", text, date, date,
                                      owner);
        if (node.is_default) instruments_[owner].As<VekDbPatch>()->SetDefaultMidiLink(item);
      }
      nodes_[node.path] = Node{0, owner};
    }
  }

  bool HasInstrumentOne() const { return instruments_.count(1) > 0; }

  // The program plays the preset of its path in the default bank (the upgrade made the bank).
  void AddProgram(const FactoryProgram& program) {
    const auto preset = presets_.find(program.preset_path);
    if (preset == presets_.end()) {
      throw std::runtime_error("bank line " + std::to_string(program.line) + ": no preset is " +
                               program.preset_path);
    }
    KivDbRowPtr bank = db_.MidiBanks().GetByNumber(0);
    if (!bank) throw std::runtime_error("the library has no default bank");
    // Program numbers are stored as MIDI sends them, from 0.
    db_.Execute("INSERT INTO ProgrammeMidi (id_banque, id_preset, num_programme) VALUES (?, ?, ?)",
                {KivDbValue::Integer(bank->GetId()), KivDbValue::Integer(preset->second),
                 KivDbValue::Integer(program.number - 1)});
  }

 private:
  struct Node {
    int id;
    int patch;  // the instrument the node lies in (0: none)
  };

  [[noreturn]] static void Fail(const FactoryNode& node, const std::string& why) {
    throw std::runtime_error("layout line " + std::to_string(node.line) + " (" + node.path +
                             "): " + why);
  }
  static void Expect(const FactoryNode& node, bool condition, const std::string& why) {
    if (!condition) Fail(node, why);
  }

  int AddFolder(const std::string& name, VekDbTree::EType kind, int parent_id) {
    return db_.Tree().CreateItem(name, kind, 0, parent_id, false)->GetId();
  }

  std::string ReadText(const FactoryNode& node) const {
    if (node.file.empty()) return std::string();
    std::string text;
    const std::string path = (folder_ / node.file).string();
    if (!kiv_read_text_file(path.c_str(), text)) Fail(node, "cannot read " + path);
    return text;
  }

  VekDb& db_;
  std::filesystem::path folder_;
  std::map<std::string, Node> nodes_;
  std::map<int, KivDbRowPtr> instruments_;
  std::map<std::string, int> presets_;  // preset ids by layout path
};

int build(const std::string& layout_path, const std::string& output) {
  std::string layout_text;
  if (!kiv_read_text_file(layout_path.c_str(), layout_text)) {
    std::fprintf(stderr, "factory_library: cannot read %s\n", layout_path.c_str());
    return 1;
  }
  std::vector<FactoryNode> layout;
  std::string error;
  if (!read_factory_layout(layout_text, layout, error)) {
    std::fprintf(stderr, "factory_library: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path folder = std::filesystem::path(layout_path).parent_path();
  const std::string bank_path = (folder / "bank.txt").string();
  std::string bank_text;
  std::vector<FactoryProgram> bank;
  if (!kiv_read_text_file(bank_path.c_str(), bank_text)) {
    std::fprintf(stderr, "factory_library: cannot read %s\n", bank_path.c_str());
    return 1;
  }
  if (!read_factory_bank(bank_text, bank, error)) {
    std::fprintf(stderr, "factory_library: %s\n", error.c_str());
    return 1;
  }

  const std::string partial = output + ".partial";
  RecordBoxes boxes;
  KivInteraction* previous = kiv_set_interaction(&boxes);
  try {
    std::filesystem::remove(partial);
    std::filesystem::create_directories(std::filesystem::path(output).parent_path());
    { KivDb(partial).Exec(kVekDbShippedTablesScript); }
    VekDb db(partial);
    {
      FactoryBuilder builder(db, folder);
      for (const FactoryNode& node : layout) builder.Add(node);
      if (!builder.HasInstrumentOne()) throw std::runtime_error("no instrument became patch 1");
      db.Upgrade();
      for (const FactoryProgram& program : bank) builder.AddProgram(program);
    }
  } catch (const std::exception& e) {
    kiv_set_interaction(previous);
    std::fprintf(stderr, "factory_library: %s\n", e.what());
    return 1;
  }
  kiv_set_interaction(previous);
  if (!boxes.texts.empty()) {
    std::fprintf(stderr, "factory_library: %s\n", boxes.texts.front().c_str());
    return 1;
  }
  std::error_code renamed;
  std::filesystem::rename(partial, output, renamed);
  if (renamed) {
    std::fprintf(stderr, "factory_library: cannot write %s: %s\n", output.c_str(),
                 renamed.message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: factory_library <layout file> <output file>\n");
    return 2;
  }
  return build(argv[1], argv[2]);
}
