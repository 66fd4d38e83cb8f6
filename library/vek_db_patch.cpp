/*
 * Stores patches as rows whose name lives in a tree node, and derives from a patch's text the
 * links to the sub-patches it includes. The subpatch flag picks the node type at creation and
 * again when GetName looks the name up, so flag and node must agree. RebuildSubPatchLinks reads
 * the text, finds the included names among the library nodes and writes the links; neither Create
 * nor SetSource calls it, but Copy does. Deleting a patch clears its links through OnDeleteRecord.
 */
#include "library/vek_db_patch.h"

#include "library/vek_db_midi_link.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"

namespace {

TKivDbColumn<VekDbPatch, std::string> patch_auteur("auteur", &VekDbPatch::auteur);
TKivDbColumn<VekDbPatch, std::string> patch_copyright("copyright", &VekDbPatch::copyright);
TKivDbColumn<VekDbPatch, std::string> patch_commentaire("commentaire",
                                                        &VekDbPatch::commentaire);
TKivDbColumn<VekDbPatch, std::string> patch_source("source", &VekDbPatch::source);
TKivDbColumn<VekDbPatch, std::tm> patch_date_creation("date_creation",
                                                      &VekDbPatch::date_creation);
TKivDbColumn<VekDbPatch, std::tm> patch_date_modification("date_modification",
                                                          &VekDbPatch::date_modification);
TKivDbColumn<VekDbPatch, bool> patch_subpatch("subpatch", &VekDbPatch::subpatch);
TKivDbColumn<VekDbPatch, int> patch_nombre_entrees("nombre_entrees", &VekDbPatch::nombre_entrees);
TKivDbColumn<VekDbPatch, int> patch_nombre_sorties("nombre_sorties", &VekDbPatch::nombre_sorties);
TKivDbColumn<VekDbPatch, int> patch_id_preset_defaut("id_preset_defaut",
                                                     &VekDbPatch::id_preset_defaut);
TKivDbColumn<VekDbPatch, int> patch_id_midi_link_defaut("id_midi_link_defaut",
                                                        &VekDbPatch::id_midi_link_defaut);

const char kIncludePrefix[] = "#include \"";
// The array's size counts the terminating zero, so this is 11 - 1 = 10, which is also the index of
// the first character of the name.
constexpr size_t kIncludePrefixLength = sizeof kIncludePrefix - 1;

// The folded sub-patch name of an include line ('_' as blanks, lower case), or false for a line
// that is no include or has no closing quote.
bool include_name(const std::string& line, std::string& name) {
  // The match is exact and starts at the first character, so an indented line or one with two
  // blanks before the quote is no include. compare gives nonzero on a difference.
  if (line.size() <= kIncludePrefixLength || line.compare(0, kIncludePrefixLength, kIncludePrefix))
    return false;
  // The search starts behind the opening quote. In #include "Low_Pass" the closing quote is at 18,
  // so the name has 18 - 10 = 8 characters and becomes "low pass". What follows the quote, such as
  // a carriage return, is ignored. An empty pair of quotes gives an empty name and still counts as
  // an include.
  const size_t close = line.find('"', kIncludePrefixLength);
  if (close == std::string::npos) return false;
  name = line.substr(kIncludePrefixLength, close - kIncludePrefixLength);
  // Only ASCII letters are lowered; the bytes of other UTF-8 letters pass unchanged.
  for (char& c : name) {
    if (c == '_') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return true;
}

}  // namespace

// The table must be a VekDbPatchTable: the cast is unchecked, and the methods reach the tree,
// presets, MIDI links and patch links through this pointer.
VekDbPatch::VekDbPatch(KivDbTable* table, int id)
    : VekDbAuthoredRow(table, id), patch_table(static_cast<VekDbPatchTable*>(table)) {}

VekDbPatch::VekDbPatch(KivDbTable* table, const std::string& author,
                       const std::string& copyright_text, const std::string& comment,
                       const std::string& source_text, const std::tm& creation,
                       const std::tm& modification, bool is_subpatch, int inputs, int outputs,
                       int default_preset_id, int default_midi_link_id)
    : VekDbAuthoredRow(table, author, copyright_text, comment, source_text, creation,
                       modification),
      patch_table(static_cast<VekDbPatchTable*>(table)),
      subpatch(is_subpatch),
      nombre_entrees(inputs),
      nombre_sorties(outputs),
      id_preset_defaut(default_preset_id),
      id_midi_link_defaut(default_midi_link_id) {}

void VekDbPatch::GetName(std::string& out) const {
  out = patch_table->Tree().GetItemName(subpatch ? VekDbTree::eLibrary : VekDbTree::eInstrument,
                                        GetId());
}

KivDbRowPtr VekDbPatch::GetDefaultPreset() const {
  // Id 0 stands for no default and is answered without a query.
  return id_preset_defaut ? patch_table->Presets().GetById(id_preset_defaut) : KivDbRowPtr();
}

KivDbRowPtr VekDbPatch::GetDefaultMidiLink() const {
  return id_midi_link_defaut ? patch_table->MidiLinks().GetById(id_midi_link_defaut)
                             : KivDbRowPtr();
}

void VekDbPatch::SetDefaultPreset(const KivDbRowPtr& preset) {
  id_preset_defaut = preset ? preset->GetId() : 0;
  UpdateColumn("id_preset_defaut");
}

void VekDbPatch::SetDefaultMidiLink(const KivDbRowPtr& midi_link) {
  id_midi_link_defaut = midi_link ? midi_link->GetId() : 0;
  UpdateColumn("id_midi_link_defaut");
}

void VekDbPatch::AddSubPatchLink(const KivDbRowPtr& sub) {
  patch_table->PatchLinks().Create(GetId(), sub->GetId());
}

bool VekDbPatch::RebuildSubPatchLinks(std::list<std::string>& missing) {
  std::string text;
  GetSource(text);
  // Removing the old links and making the new ones are committed together. Copy already has a
  // transaction open when it calls this, so this one must work nested.
  KivDbTransaction transaction(*patch_table->GetDb());
  // The old links go first, so an include that was taken out of the text leaves no link behind. An
  // empty text ends with no links and the result true.
  patch_table->PatchLinks().DeleteByPatch(GetId());
  bool all_resolved = true;
  // Every line counts, whatever its length, the last one also without a line end.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string name;
    if (include_name(text.substr(start, end - start), name)) {
      std::list<KivDbRowPtr> nodes;
      patch_table->Tree().FindByTypeAndName(VekDbTree::eLibrary, name, nodes);
      KivDbRowPtr sub;
      // Only the first node found is used. A node whose patch row is gone leaves sub null, and the
      // include is then reported as missing, just as when no node is found.
      if (!nodes.empty()) sub = patch_table->GetById(nodes.front().As<VekDbTree>()->GetItem());
      if (sub) {
        // Catching the failure here lets the loop go on, so one link that cannot be made does not
        // cost the patch the others.
        try {
          AddSubPatchLink(sub);
        } catch (const KivDbException&) {
          // The include still counts as resolved; the link is made again at the next rebuild.
        }
      } else {
        // The list is appended to and not cleared, and a missing name that the text includes twice
        // is listed twice.
        missing.push_back(name);
        all_resolved = false;
      }
    }
    // Steps over the line end. A last line without one has end at text.size(), so start becomes
    // size + 1, which ends the loop as well.
    start = end + 1;
  }
  // Unresolved includes do not prevent the commit: the links that could be made are kept.
  transaction.Commit();
  return all_resolved;
}

VekDbPatchTable::VekDbPatchTable(KivDb* db, VekDbTreeTable* tree, VekDbMidiLinkTable* midi_links,
                                 VekDbPresetTable* presets, VekDbPatchLinkTable* patch_links)
    : TKivDbTable<VekDbPatch>(db, "Patch", "id_patch"),
      tree_(tree),
      midi_links_(midi_links),
      presets_(presets),
      patch_links_(patch_links) {
  AddColumn(&patch_auteur);
  AddColumn(&patch_copyright);
  AddColumn(&patch_commentaire);
  AddColumn(&patch_source);
  AddColumn(&patch_date_creation);
  AddColumn(&patch_date_modification);
  AddColumn(&patch_subpatch);
  AddColumn(&patch_nombre_entrees);
  AddColumn(&patch_nombre_sorties);
  AddColumn(&patch_id_preset_defaut);
  AddColumn(&patch_id_midi_link_defaut);
}

KivDbRowPtr VekDbPatchTable::Create(int parent_id, const std::string& name,
                                    const std::string& author, const std::string& copyright,
                                    const std::string& comment, const std::string& source,
                                    const std::tm& creation, const std::tm& modification,
                                    bool is_subpatch, int inputs, int outputs,
                                    int default_preset_id, int default_midi_link_id) {
  return tree_->CreateItemRow(
      *this,
      VekDbPatch(this, author, copyright, comment, source, creation, modification, is_subpatch,
                 inputs, outputs, default_preset_id, default_midi_link_id),
      name, is_subpatch ? VekDbTree::eLibrary : VekDbTree::eInstrument, parent_id, false);
}

KivDbRowPtr VekDbPatchTable::Copy(int parent_id, const KivDbRowPtr& source,
                                  const std::string& name) {
  const VekDbPatch* from = source.As<VekDbPatch>();
  KivDbTransaction transaction(*GetDb());
  // The row is inserted before the links and the node because both need its id. The two zeros
  // leave the copy without defaults, so it does not point to the preset or MIDI link of its
  // source.
  KivDbRowPtr patch = Insert(VekDbPatch(this, from->auteur, from->copyright, from->commentaire,
                                        from->source, from->date_creation,
                                        from->date_modification, from->subpatch,
                                        from->nombre_entrees, from->nombre_sorties, 0, 0));
  if (!patch) throw KivDbException(1, "the patch copy could not be read back");
  std::list<std::string> missing;
  // The missing names and the result are dropped: an include that cannot be resolved does not stop
  // the copy.
  patch.As<VekDbPatch>()->RebuildSubPatchLinks(missing);
  // The node type follows the same flag that the new row got, which GetName needs to find the
  // node.
  tree_->CreateItem(name, from->subpatch ? VekDbTree::eLibrary : VekDbTree::eInstrument,
                    patch->GetId(), parent_id, true);
  transaction.Commit();
  return patch;
}

// Only link rows are removed here. Patches that included this one keep their include lines, and
// their next rebuild looks the name up anew.
void VekDbPatchTable::OnDeleteRecord(int id) { patch_links_->DeleteByPatchOrSubPatch(id); }
