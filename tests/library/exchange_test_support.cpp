/*
 * Builds a library with items of many kinds and turns exports, trees and exchange documents into
 * text that tests can compare. The fixture creates records through the database tables and finds
 * the tree row of each where a parent or an export needs it. export_rows wraps such rows as
 * selected browser items and runs the writer into a string. summarize_document goes the other way:
 * it parses a document and lists its items without ids, so that documents from different libraries
 * can be compared.
 */
#include "tests/library/exchange_test_support.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_xml_parser.h"
#include "tests/library/library_test_support.h"

namespace {

// A record and the tree row that shows it have different ids. This finds the row by its kind and
// the record's id; the row must exist, as the result is used unchecked.
int node_of(VekDb& db, const KivDbRowPtr& item, VekDbTree::EType kind) {
  return db.Tree().GetByTypeAndItem(kind, item->GetId())->GetId();
}

}  // namespace

CentralEuropeanTime::CentralEuropeanTime() { use_central_european_time(); }

ExchangeFixture::ExchangeFixture(VekDb& library) : db(library) {
  const std::tm created = kiv_parse_iso_date("2006-03-01T17:05:09Z");
  const std::tm changed = kiv_parse_iso_date("2007-11-30T08:00:00Z");
  VekDbTreeTable& tree = db.Tree();
  const auto folder = [&](const char* name, VekDbTree::EType kind, int parent) {
    return tree.CreateItem(name, kind, 0, parent, false)->GetId();
  };
  // The comment holds the control character 0x01, which XML 1.0 does not allow, so exporting any
  // of these patches puts the writer's handling of it to the test.
  const auto patch = [&](const char* name, bool subpatch, int parent, const char* source) {
    return db.Patches().Create(parent, name, "Ann", "(c) Ann", "A \x01note", source, created,
                               changed, subpatch, 0, 2, 0, 0);
  };
  // The parent is a tree row, while the owner is the id of a record. The two differ in kind and
  // must not be swapped.
  const auto preset = [&](const char* name, int parent, int owner, const std::tm& creation) {
    return db.Presets().Create(parent, name, "Bob", "", "", std::string("gain=") + name,
                               creation, changed, owner);
  };

  instruments = folder("Instruments", VekDbTree::ePatchFolder, 1);
  subpatches = folder("Sub-patches", VekDbTree::eLibraryFolder, 1);
  modules = folder("Modules", VekDbTree::eModuleFolder, 1);
  // This folder is looked up and not created, since the library already has it.
  performances = tree.GetPerformancesRoot()->GetId();

  // Must come before the cello, whose source includes it: the links rebuilt below can only lead to
  // a sub-patch that exists. The include says "bow_arm" with an underscore, the item's name has a
  // blank.
  bow_arm = patch("bow arm", true, subpatches, "module bow_arm(x)\n");
  bow_arm_node = node_of(db, bow_arm, VekDbTree::eLibrary);
  cello = patch("Cello & \"Bass\"", false, instruments,
                "#include \"bow_arm\"\r\nmodule cello(x)\n");
  cello_node = node_of(db, cello, VekDbTree::eInstrument);
  warm = preset("Warm", cello_node, cello->GetId(), created);
  warm_node = node_of(db, warm, VekDbTree::ePreset);
  // The name mixes a two-byte UTF-8 character with angle brackets that need escaping in XML, and
  // the creation date is left unset.
  bright = preset("Br\xC3\xAFght <2>", cello_node, cello->GetId(), kiv_no_date());
  map = db.MidiLinks().Create(cello_node, "Map", "Cy", "", "", "cc1=gain", created, changed,
                              cello->GetId());
  extra_folder = folder("Extra", VekDbTree::eFolder, cello_node);
  // Lies in the folder within the tree but still belongs to the cello, so parent row and owner
  // point to different places.
  soft = preset("Soft", extra_folder, cello->GetId(), created);
  cello.As<VekDbPatch>()->SetDefaultPreset(warm);
  std::list<std::string> missing;
  // Reads the include in the cello's source and links it to the sub-patch. Names that cannot be
  // found go into the list, which is not looked at here.
  cello.As<VekDbPatch>()->RebuildSubPatchLinks(missing);

  viola = patch("Viola", false, instruments, "module viola(x)\n");
  viola_node = node_of(db, viola, VekDbTree::eInstrument);
  dark = preset("Dark", viola_node, viola->GetId(), created);
  viola_map = db.MidiLinks().Create(viola_node, "Viola Map", "", "", "", "cc7=volume", created,
                                    changed, viola->GetId());

  module = db.Modules().Create(modules, "Bow", "string_machine", "Strings");
  module_node = node_of(db, module, VekDbTree::eModule);
  rosin = preset("Rosin", module_node, module->GetId(), created);

  // Refers to the instrument, preset and MIDI map by record id, so all three have to be created
  // first.
  gig = db.Performances().Create(performances, "Gig", viola->GetId(), dark->GetId(),
                                 viola_map->GetId(), "Hall", "reverb=1", "Pedals", "cc64=hold",
                                 8, 200);
  gig_node = node_of(db, gig, VekDbTree::ePerformance);
}

std::string export_items(VekDb& db, const std::vector<const VekExchangeItem*>& items,
                         bool export_sub_items) {
  std::ostringstream out;
  TestExchangeWriter writer(export_sub_items);
  writer.Write(db, items, out);
  return out.str();
}

std::string export_rows(VekDb& db, const std::vector<int>& row_ids, bool export_sub_items) {
  // Owns the items while the second vector passes plain pointers to the writer. Being held by
  // unique_ptr, they keep their addresses as this vector grows.
  std::vector<std::unique_ptr<TestExchangeItem>> owned;
  std::vector<const VekExchangeItem*> items;
  for (int id : row_ids) {
    owned.push_back(std::make_unique<TestExchangeItem>(db.Tree().GetById(id), true));
    items.push_back(owned.back().get());
  }
  return export_items(db, items, export_sub_items);
}

// Counts occurrences that do not overlap, as each search starts behind the last match: "aa" is
// found twice in "aaaa". The text must not be empty, because its length is the step forward.
size_t count_of(const std::string& document, const std::string& text) {
  size_t count = 0;
  for (size_t at = document.find(text); at != std::string::npos;
       at = document.find(text, at + text.size())) {
    ++count;
  }
  return count;
}

std::string read_test_data(const std::string& name) {
  // Binary mode keeps line ends as they are in the file, so comparisons are exact. A file that
  // cannot be opened gives an empty string.
  std::ifstream in(std::string(LYRANT_LIBRARY_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string tree_text(VekDb& db, int row_id) {
  std::string text;
  // Lists each child before its own children; the starting row itself is left out. A child of type
  // 3 named "Warm", one level further down, gives "  3 Warm". The std::function lets the lambda
  // call itself.
  std::function<void(int, int)> walk = [&](int id, int depth) {
    std::list<KivDbRowPtr> children;
    db.Tree().GetChildren(id, children);
    for (const KivDbRowPtr& child : children) {
      const VekDbTree& node = *child.As<VekDbTree>();
      text += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(node.GetType()) +
              " " + node.GetName() + "\n";
      walk(child->GetId(), depth + 1);
    }
  };
  walk(row_id, 0);
  return text;
}

namespace {

std::string date_text(const std::tm& date) { return kiv_format_iso_date(date); }

// Walks a parsed owner and everything nested in it, adding to three collections shared by the
// whole walk. Performances are only gathered, because they refer to other items by id and those
// may come later in the document.
void summarize(const VekXml& owner, std::map<std::string, std::string>& names,
               std::vector<std::string>& lines,
               std::vector<const XmlPerformance*>& performances) {
  // Besides building the common part of a line, this records the item's name under its reference
  // id for the performances to look up.
  const auto authored = [&](const char* kind, const XmlAuthoredItem& item) {
    names[item.reference_id] = item.name;
    return std::string(kind) + " " + item.name + " | " + item.source + " | " + item.author +
           " | " + item.comment + " | " + item.copyright + " | " +
           date_text(item.creation_date) + " | " + date_text(item.modification_date);
  };
  for (const auto& patch : owner.patches) {
    lines.push_back(authored(patch->subpatch ? "sub-patch" : "instrument", *patch) + " | " +
                    std::to_string(patch->num_inputs) + "/" + std::to_string(patch->num_outputs));
    summarize(*patch, names, lines, performances);
  }
  for (const auto& folder : owner.folders) {
    lines.push_back("folder " + folder->name);
    summarize(*folder, names, lines, performances);
  }
  for (const auto& preset : owner.presets) lines.push_back(authored("preset", *preset));
  for (const auto& map : owner.midi_links) lines.push_back(authored("midilink", *map));
  // A module gets no line of its own, but its contents are walked like those of a folder.
  for (const auto& module : owner.modules) summarize(*module, names, lines, performances);
  for (const auto& performance : owner.performances) performances.push_back(performance.get());
}

}  // namespace

std::string summarize_document(const std::string& text) {
  VekXmlParser parser;
  std::istringstream in(text);
  // The error becomes the summary, so a failed comparison shows why the document was refused.
  if (!parser.Parse(in)) return "not parsed: " + parser.GetErrorText();
  std::map<std::string, std::string> names;
  std::vector<std::string> lines;
  std::vector<const XmlPerformance*> performances;
  summarize(parser, names, lines, performances);
  // Runs after the walk, when the names are complete. A reference to an unknown id yields an empty
  // name here and not an error. The pointers lead into the parser, which has to live until this
  // loop is done.
  for (const XmlPerformance* performance : performances) {
    lines.push_back("performance " + performance->name + " | " + performance->fx_preset_name +
                    " | " + performance->fx_preset_source + " | " + performance->fx_midi_name +
                    " | " + performance->fx_midi_source + " | " +
                    std::to_string(performance->polyphony) + " | " +
                    std::to_string(performance->pitch_wheel_range) + " | " +
                    names[performance->instrument_ref] + " | " + names[performance->preset_ref] +
                    " | " + names[performance->midi_link_ref]);
  }
  // Sorting makes the summary independent of the order in which the document lists its items.
  std::sort(lines.begin(), lines.end());
  std::string summary;
  for (const std::string& line : lines) summary += line + "\n";
  return summary;
}

// Uses the existing imports folder if there is one, so repeated calls do not add a second;
// otherwise it makes one below the root row 1.
int imports_root(VekDb& db) {
  if (KivDbRowPtr root = db.Tree().GetImportsRoot()) return root->GetId();
  return db.Tree().CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false)->GetId();
}
