/*
 * Keeps the library tree, whose nodes give a name and a place to items stored in other tables. A
 * node holds its parent's id, its kind and the id of its item; parent 0 marks the top. Moves,
 * renames and new nodes run in a transaction that checks the parent or frees the wanted name
 * before the write, and moves and renames are announced after the commit. Names are compared in
 * folded form, which the database keeps unique among siblings. Walks along parents or children
 * remember visited ids or stop at a level limit, so a cycle in the stored data cannot trap them.
 */
#include "library/vek_db_tree.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "kiv/core/kiv_diagnostics.h"
#include "kiv/services/kiv_names.h"
#include "kiv/services/kiv_text_encoding.h"
#include "kiv/services/kiv_utf8_converter.h"
#include "library/vek_box_text.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_preset.h"

namespace {

TKivDbColumn<VekDbTree, int> tree_parent("parent", &VekDbTree::parent);
TKivDbColumn<VekDbTree, int> tree_item("item", &VekDbTree::item);
TKivDbColumn<VekDbTree, VekDbTree::EType> tree_type("type", &VekDbTree::type);
TKivDbColumn<VekDbTree, bool> tree_ouvert("ouvert", &VekDbTree::ouvert);
TKivDbColumn<VekDbTree, std::string> tree_nom("nom", &VekDbTree::nom);
TKivDbColumn<VekDbTree, std::string> tree_nom_minuscule("nom_minuscule",
                                                         &VekDbTree::nom_minuscule);

// SQLite's result code for a violated constraint. CreateItem reads it as a name clash; CheckDepth
// throws the same code, but CreateItem calls it outside the inner try, so the two are not
// confused.
constexpr int kConstraintViolation = 19;

VekDbTree* as_tree(const KivDbRowPtr& row) { return row.As<VekDbTree>(); }

// The key names are compared by.
std::string fold_name(const std::string& name) {
  std::string folded;
  KivUTF8Converter::Instance().FoldUtf8(name, folded);
  return folded;
}

// Copies every line of the text, each ended by '\n' (a last line without one gains it); a line
// for which the rewrite answers true is replaced by what it wrote.
template <class Rewrite>
bool rewrite_lines(const std::string& text, std::string& out, Rewrite rewrite) {
  // The output is filled even when no line matches, so callers look at the result before using it.
  // Adding the final '\n' does not count as a change: "a" gives "a\n" and false.
  out.clear();
  bool changed = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::string replaced;
    if (rewrite(line, replaced)) {
      out += replaced;
      changed = true;
    } else {
      out += line;
    }
    out += '\n';
    // After a last line without '\n', end is the text's size, so start passes it and the loop
    // stops.
    start = end + 1;
  }
  return changed;
}

bool starts_with(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

bool replace_prefix(const std::string& line, const std::string& prefix,
                    const std::string& new_prefix, std::string& out) {
  if (!starts_with(line, prefix)) return false;
  out = new_prefix + line.substr(prefix.size());
  return true;
}

bool replace_whole(const std::string& line, const std::string& pattern,
                   const std::string& replacement, std::string& out) {
  if (line != pattern) return false;
  out = replacement;
  return true;
}

}  // namespace

// ---- codecs

void KivDbCodec<VekDbTree::EType>::Parse(const char* text, VekDbTree::EType* value) {
  // A number that is no known kind becomes the zero value instead of being cast, so later
  // comparisons do not meet a kind outside the enum. AcceptsRow refuses rows with such numbers.
  int number = 0;
  KivDbCodec<int>::Parse(text, &number);
  *value = VekDbTree::IsKnownKind(number) ? static_cast<VekDbTree::EType>(number)
                                          : VekDbTree::EType{};
}

// ---- nodes

VekDbTree::VekDbTree(KivDbTable* table, int id)
    : KivDbRow(table, id), tree_table(static_cast<VekDbTreeTable*>(table)) {}

// The folded name is derived here, so a new node cannot start with a nom and nom_minuscule that
// disagree. Rename keeps the pair together afterwards.
VekDbTree::VekDbTree(KivDbTable* table, const std::string& name, EType kind, int item_id,
                     int parent_id, bool expanded)
    : KivDbRow(table),
      tree_table(static_cast<VekDbTreeTable*>(table)),
      nom(name),
      nom_minuscule(fold_name(name)),
      type(kind),
      item(item_id),
      parent(parent_id),
      ouvert(expanded) {}

bool VekDbTree::HasName(const std::string& name) const {
  return fold_name(nom) == fold_name(name);
}

bool VekDbTree::IsContainer() const {
  // The range test depends on the order of the enum: a kind inserted between eRoot and eModule
  // becomes a container, which GetDescendants and DeleteSubtree then descend into.
  return (type >= eRoot && type <= eModule) || type == eLibrary || type == eFolder ||
         type == ePerformanceFolder || type == eHiddenPresetsFolder;
}

// Climbs through plain folders until a module folder answers true or another kind answers false.
// The node itself counts, so a module folder is inside itself. The visited ids end the climb if
// the parents form a cycle.
bool VekDbTree::IsInModuleFolder() const {
  if (type == eModuleFolder) return true;
  if (type != eFolder) return false;
  std::set<int> visited{GetId()};
  KivDbRowPtr node = GetParent();
  while (node && visited.insert(node->GetId()).second) {
    const EType kind = as_tree(node)->type;
    if (kind == eModuleFolder) return true;
    if (kind != eFolder) return false;
    node = as_tree(node)->GetParent();
  }
  return false;
}

bool VekDbTree::IsEditable() const {
  if (locked) return false;
  switch (type) {
    case eInstrument:
    case ePreset:
    case eLibrary:
    case eMidiLink:
    case ePerformance:
      return true;
    // Folders are editable except below the module folder, which takes a climb up the tree to find
    // out; the other kinds are decided by the type alone.
    case eFolder:
      return !IsInModuleFolder();
    default:
      return false;
  }
}

KivDbRowPtr VekDbTree::GetParent() const {
  if (!tree_table || parent == 0) return KivDbRowPtr();
  return tree_table->GetById(parent);
}

void VekDbTree::GetChildren(std::list<KivDbRowPtr>& out) const {
  tree_table->GetChildren(GetId(), out);
}

void VekDbTree::SetParent(int id) {
  if (id == parent) return;
  const int old_parent = parent;
  KivDbTransaction transaction(tree_table->GetVekDb());
  // These two checks throw before the member changes, so they need no undo. The height below the
  // node counts because its subtree moves along: under a parent at level 3, a node with two levels
  // below it reaches level 3 + 1 + 2 = 6.
  tree_table->RequireStoredParent(id);
  tree_table->CheckDepth(id, tree_table->HeightBelow(GetId()));
  try {
    // A sibling marked deleted still occupies its name in the unique index, so it has to go before
    // the new parent is written.
    tree_table->FreeNameOfDeletedChild(id, nom_minuscule, GetId());
    parent = id;
    tree_table->UpdateColumn(*this, "parent");
  } catch (...) {
    // The member goes back to the stored value, since the rollback undoes just the database.
    parent = old_parent;
    throw;
  }
  transaction.Commit();
  // Sent after the commit, so listeners hear of a move that is already stored.
  tree_table->Notify(VekDbParentChangedMsg(GetId(), old_parent, id));
}

void VekDbTree::SetItem(int value) {
  item = value;
  tree_table->UpdateColumn(*this, "item");
}

void VekDbTree::SetType(EType kind) {
  type = kind;
  tree_table->UpdateColumn(*this, "type");
}

void VekDbTree::SetExpanded(bool expanded) {
  ouvert = expanded;
  tree_table->UpdateColumn(*this, "ouvert");
}

void VekDbTree::Rename(const std::string& new_name, const VekDbReplacement& replacement) {
  const std::string old_name = nom;
  const std::string old_folded = nom_minuscule;
  KivDbTransaction transaction(tree_table->GetVekDb());
  try {
    // The name is taken over after the look-ups, which read the node back from the file (a
    // change of letter case alone would otherwise be read back to the old name and lost).
    const std::string folded = fold_name(new_name);
    // Both calls clear the name before the update, which would otherwise break the unique
    // constraint. The node's own id is passed so that neither deletes the node being renamed.
    tree_table->CarryOutReplacement(replacement, parent, folded, GetId());
    tree_table->FreeNameOfDeletedChild(parent, folded, GetId());
    nom = new_name;
    nom_minuscule = folded;
    tree_table->UpdateColumns2(*this, "nom", "nom_minuscule");
    // Sources refer to a sub-patch by name, so they are rewritten in the same transaction; a
    // failure there undoes the rename as well.
    if (type == eLibrary) RenameSubPatchReferences(old_name, nom);
  } catch (...) {
    // Put back before the unit rolls back, which then finds the node as stored.
    nom = old_name;
    nom_minuscule = old_folded;
    throw;
  }
  transaction.Commit();
  tree_table->Notify(VekDbRenameMsg(old_name, nom, type, GetId(), item));
}

// Rewrites the name in the sub-patch's own source and in the source of patches linked to it.
// Sources use the lower-case form with underscores, so "My Filter" is looked for as "my_filter". A
// sub-patch whose patch row is gone ends the work before the users are visited.
void VekDbTree::RenameSubPatchReferences(const std::string& old_stored_name,
                                         const std::string& new_stored_name) {
  std::string old_name = old_stored_name;
  std::string new_name = new_stored_name;
  kiv_spaces_to_underscores(old_name);
  kiv_to_lower_ascii(old_name);
  kiv_spaces_to_underscores(new_name);
  kiv_to_lower_ascii(new_name);

  VekDb& db = tree_table->GetVekDb();
  KivDbRowPtr own = db.Patches().GetById(item);
  if (!own) return;
  std::string text;
  if (rewrite_lines(own.As<VekDbPatch>()->source, text,
                    [&](const std::string& line, std::string& out) {
                      // The "(" belongs to the prefix, so renaming "osc" leaves "module osc2("
                      // alone.
                      return replace_prefix(line, "module " + old_name + "(",
                                            "module " + new_name + "(", out);
                    })) {
    own.As<VekDbPatch>()->SetSource(text);
  }

  std::list<KivDbRowPtr> links;
  db.PatchLinks().GetBySubPatch(item, links);
  for (const KivDbRowPtr& link : links) {
    KivDbRowPtr user = db.Patches().GetById(link.As<VekDbPatchLink>()->id_patch);
    if (!user) continue;
    // A using patch can name the sub-patch in three kinds of line, and the first that fits is
    // applied. The tab after the name and the whole-line comparisons keep longer names that begin
    // alike from matching.
    const auto rewrite = [&](const std::string& line, std::string& out) {
      return replace_whole(line, "#include \"" + old_name + "\"", "#include \"" + new_name + "\"",
                           out) ||
             replace_prefix(line, "  " + old_name + "\t", "  " + new_name + "\t", out) ||
             replace_whole(line, "type=" + old_name, "type=" + new_name, out);
    };
    if (rewrite_lines(user.As<VekDbPatch>()->source, text, rewrite)) {
      user.As<VekDbPatch>()->SetSource(text);
    }
  }
}

// Checks a name for a new child in up to three steps: against the siblings, then for instruments
// and sub-patches against module and reserved names, then for sub-patches against the spelling
// rules and the whole library. A later step runs only while the name is still valid. Silent mode
// shows neither a question nor a warning.
bool VekDbTree::ValidateChildName(const std::string& name, EType kind, bool silent,
                                  VekDbReplacement* replacement) {
  if (replacement) *replacement = VekDbReplacement();
  const std::string container = GetName();
  std::string message;
  bool valid = true;
  bool replaced = false;
  std::list<KivDbRowPtr> children;
  GetChildren(children);
  for (const KivDbRowPtr& child : children) {
    if (!valid || replaced) break;
    VekDbTree* node = as_tree(child);
    if (!node->HasName(name)) continue;
    // Only a caller with a store to carry out a replacement may offer one.
    if (!silent && replacement && node->type == kind && (kind == ePreset || kind == eMidiLink)) {
      std::string question;
      if (type == eHiddenPresetsFolder) {
        question = "There is already an effect stage preset named \"" + name + "\".";
      } else {
        question = (kind == ePreset ? "There is already a preset named \""
                                    : "There is already a midi link map named \"") +
                   name + "\" in \"" + container + "\".";
      }
      question += "\nDo you want to replace it?";
      // A yes keeps the name valid and records the sibling for the store to delete; nothing is
      // deleted here. A no refuses the name but leaves the message empty, so no warning follows
      // the question.
      if (kiv_question_text(nullptr, vek_box_text(question).c_str())) {
        *replacement = VekDbReplacement{node->GetId(), node->parent, node->nom_minuscule};
        replaced = true;
      } else {
        valid = false;
      }
    } else {
      valid = false;
      message = "There is already an item named \"" + name + "\" in \"" + container +
                "\".\nPlease choose another name.";
    }
  }

  if (valid && (kind == eInstrument || kind == eLibrary)) {
    std::string identifier = name;
    kiv_to_lower_ascii(identifier);
    kiv_make_identifier(identifier);
    // Module names are compared in identifier form, so a name that differs from a module's just in
    // letter case is refused too.
    if (tree_table->GetVekDb().Modules().GetByInternalName(identifier) ||
        kiv_is_reserved_name(name)) {
      valid = false;
      message = name + " is a reserved name. Please choose another name for your " +
                (kind == eLibrary ? "sub-patch." : "instrument.");
    }
  }

  if (valid && kind == eLibrary) {
    std::string identifier = name;
    kiv_spaces_to_underscores(identifier);
    // A space becomes an underscore in the sources, so an underscore in the name itself is
    // refused: "a b" and "a_b" would both be written a_b. "2 Osc" becomes "2_Osc" and fails
    // because an identifier cannot begin with a digit.
    if (!kiv_is_identifier(identifier) || name.find('_') != std::string::npos) {
      valid = false;
      message =
          "A sub-patch name must begin with a letter or a space and can only contain "
          "non-accented letters, numbers and spaces.";
    } else {
      // The search covers the whole library and not just this folder, because the sources name a
      // sub-patch without its path.
      std::list<KivDbRowPtr> same;
      tree_table->FindByTypeAndName(eLibrary, name, same);
      if (!same.empty()) {
        valid = false;
        message = "Another sub-patch is called \"" + name +
                  "\". Sub-patch names must be unique.\nPlease choose another name.";
      }
    }
  }

  if (!valid && replacement) *replacement = VekDbReplacement();
  if (!message.empty() && !silent) {
    kiv_warning_text(nullptr, "vek_db_tree", __LINE__, vek_box_text(message).c_str());
  }
  return valid;
}

// Collects names from the node upwards, then writes them in reverse, with a separator after the
// last one too. For Lead in Synths below the root the result is
// "Synths<separator/>Lead<separator/>"; the root itself gives no output. Names are escaped because
// they go between markup.
void VekDbTree::WritePath(std::ostream& out) const {
  KivDbRowPtr root = tree_table->GetRoot();
  const int root_id = root ? root->GetId() : 0;
  std::vector<std::string> names;
  std::set<int> visited;
  if (GetId() != root_id) {
    names.push_back(nom);
    visited.insert(GetId());
    KivDbRowPtr node = GetParent();
    while (node && node->GetId() != root_id && visited.insert(node->GetId()).second) {
      names.push_back(as_tree(node)->nom);
      node = as_tree(node)->GetParent();
    }
  }
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    std::string escaped;
    kiv_xml_escape(*name, escaped);
    out << escaped << "<separator/>";
  }
}

// The start node counts, so an instrument is its own owner. The result is empty when the climb
// passes the top or meets a cycle without finding an owner, which GetOwnerName turns into
// "Unknown".
KivDbRowPtr VekDbTree::GetOwner(const KivDbRowPtr& start) {
  std::set<int> visited;
  KivDbRowPtr node = start;
  while (node && visited.insert(node->GetId()).second) {
    VekDbTree* tree = as_tree(node);
    if (tree->type == eInstrument || tree->type == eModule || tree->type == eLibrary) {
      return node;
    }
    node = tree->GetParent();
  }
  return KivDbRowPtr();
}

std::string VekDbTree::GetOwnerName(const KivDbRowPtr& start) {
  KivDbRowPtr owner = GetOwner(start);
  return owner ? as_tree(owner)->GetName() : std::string("Unknown");
}

// ---- the table

VekDbTreeTable::VekDbTreeTable(VekDb* db)
    : TKivDbTable<VekDbTree>(db, "Arbre", "id"), vek_db_(db) {
  AddColumn(&tree_parent);
  AddColumn(&tree_item);
  AddColumn(&tree_type);
  AddColumn(&tree_ouvert);
  AddColumn(&tree_nom);
  AddColumn(&tree_nom_minuscule);
}

std::string VekDbTreeTable::Fold(const std::string& name) { return fold_name(name); }

void VekDbTreeTable::GetChildren(int parent_id, std::list<KivDbRowPtr>& out) {
  SelectWhere(KivDbCriteria::Equals("parent", parent_id), out);
}

namespace {

// Adds the children of a node before going deeper, so a parent precedes its descendants in the
// list. With A holding A1 and B holding B1, the order is A, B, A1, B1. An id already visited is
// skipped, which ends cycles and prevents duplicates.
void append_descendants(VekDbTreeTable& table, int parent_id, std::set<int>& visited,
                        std::list<KivDbRowPtr>& out) {
  std::list<KivDbRowPtr> children;
  table.GetChildren(parent_id, children);
  std::vector<int> containers;
  for (const KivDbRowPtr& child : children) {
    if (!visited.insert(child->GetId()).second) continue;
    out.push_back(child);
    if (as_tree(child)->IsContainer()) containers.push_back(child->GetId());
  }
  for (int container : containers) append_descendants(table, container, visited, out);
}

// Works from the bottom up: the subtrees of child containers go first, because their ids can no
// longer be found once the level above is deleted.
void delete_subtree(VekDbTreeTable& table, int parent_id, std::set<int>& visited) {
  std::list<KivDbRowPtr> children;
  table.GetChildren(parent_id, children);
  for (const KivDbRowPtr& child : children) {
    if (as_tree(child)->IsContainer() && visited.insert(child->GetId()).second) {
      delete_subtree(table, child->GetId(), visited);
    }
  }
  children.clear();
  table.DeleteChildren(parent_id);
}

}  // namespace

void VekDbTreeTable::GetDescendants(int parent_id, std::list<KivDbRowPtr>& out) {
  out.clear();
  std::set<int> visited{parent_id};
  append_descendants(*this, parent_id, visited, out);
}

int VekDbTreeTable::CountChildren(int parent_id) {
  return CountWhere(KivDbCriteria::Equals("parent", parent_id));
}

KivDbRowPtr VekDbTreeTable::GetChildByName(int parent_id, const std::string& name) {
  return GetFirstWhere(KivDbCriteria::Equals("parent", parent_id).And("nom_minuscule", Fold(name)));
}

void VekDbTreeTable::FindByTypeAndName(VekDbTree::EType kind, const std::string& name,
                                       std::list<KivDbRowPtr>& out) {
  SelectWhere(
      KivDbCriteria::Equals("type", static_cast<int>(kind)).And("nom_minuscule", Fold(name)), out);
}

KivDbRowPtr VekDbTreeTable::GetByTypeAndItem(VekDbTree::EType kind, int item) {
  // The kind is part of the search because item ids are counted per table: a preset 5 and a patch
  // 5 can both exist.
  return GetFirstWhere(KivDbCriteria::Equals("type", static_cast<int>(kind)).And("item", item));
}

std::string VekDbTreeTable::GetItemName(VekDbTree::EType kind, int item) {
  KivDbRowPtr node = GetByTypeAndItem(kind, item);
  return node ? as_tree(node)->GetName() : std::string();
}

KivDbRowPtr VekDbTreeTable::GetFirstOfType(VekDbTree::EType kind) {
  return GetFirstWhere(KivDbCriteria::Equals("type", static_cast<int>(kind)));
}

void VekDbTreeTable::DeleteChildren(int parent_id) {
  DeleteWhere(KivDbCriteria::Equals("parent", parent_id));
}

void VekDbTreeTable::DeleteSubtree(int parent_id) {
  KivDbTransaction transaction(*vek_db_);
  // The parent node itself stays; putting its id into the set keeps a cycle from entering it a
  // second time.
  std::set<int> visited{parent_id};
  delete_subtree(*this, parent_id, visited);
  transaction.Commit();
}

// Numbers start at 2 and are added to the original name: with "Lead" and "Lead 2" taken, "Lead"
// becomes "Lead 3". With always set, even a free name gets a number, so "Lead" becomes "Lead 2" in
// an empty folder.
void VekDbTreeTable::MakeUniqueName(std::string& name, int parent_id, bool always) {
  const std::string base = name;
  std::set<std::string> taken;
  std::list<KivDbRowPtr> children;
  GetChildren(parent_id, children);
  for (const KivDbRowPtr& child : children) taken.insert(as_tree(child)->GetFoldedName());

  if (always || taken.count(Fold(base))) {
    for (int n = 2;; ++n) {
      name = base + " " + std::to_string(n);
      if (!taken.count(Fold(name))) break;
    }
  }
}

void VekDbTreeTable::CarryOutReplacement(const Replacement& replacement, int parent_id,
                                         const std::string& folded_name, int stored_id) {
  // The confirmation applies to one name in one container. If the store uses another parent or
  // name, or the confirmed node is the one being stored, nothing is deleted.
  if (replacement.node_id == 0 || replacement.node_id == stored_id ||
      replacement.parent_id != parent_id || replacement.folded_name != folded_name) {
    return;
  }
  KivDbRowPtr node = GetById(replacement.node_id);
  // The sibling is read again because it may have been moved, renamed or deleted since the
  // question was answered.
  if (!node || as_tree(node)->parent != parent_id ||
      as_tree(node)->nom_minuscule != folded_name) {
    return;
  }
  const int item = as_tree(node)->item;
  if (as_tree(node)->type == VekDbTree::ePreset) {
    vek_db_->Presets().DeleteByIdNow(item);
  } else if (as_tree(node)->type == VekDbTree::eMidiLink) {
    vek_db_->MidiLinks().DeleteByIdNow(item);
  } else {
    return;
  }
  // The id is saved first because the handle is released before the node is deleted.
  const int id = node->GetId();
  node.Reset();
  DeleteByIdNow(id);
}

KivDbRowPtr VekDbTreeTable::GetChildIncludingDeleted(int parent_id,
                                                     const std::string& folded_name) {
  // hide_deleted applies to the whole table, so the old value is put back on both the normal and
  // the failing path; otherwise later look-ups would also return deleted nodes.
  const bool hide = hide_deleted;
  hide_deleted = false;
  KivDbRowPtr child;
  try {
    child = GetFirstWhere(
        KivDbCriteria::Equals("parent", parent_id).And("nom_minuscule", folded_name));
  } catch (...) {
    hide_deleted = hide;
    throw;
  }
  hide_deleted = hide;
  return child;
}

void VekDbTreeTable::FreeNameOfDeletedChild(int parent_id, const std::string& folded_name,
                                            int stored_id) {
  KivDbRowPtr child = GetChildIncludingDeleted(parent_id, folded_name);
  // A live sibling is left in place, so the caller's write then fails on the unique constraint
  // instead of overwriting it.
  if (child && child->IsDeleted() && child->GetId() != stored_id) DeleteStoredRow(*child.Get());
}

KivDbRowPtr VekDbTreeTable::CreateItem(const std::string& name, VekDbTree::EType kind, int item,
                                       int parent_id, bool expanded,
                                       const Replacement& replacement) {
  // Built before the transaction to obtain the folded name, which the replacement and the search
  // for a deleted sibling both need.
  const VekDbTree node(this, name, kind, item, parent_id, expanded);
  KivDbTransaction transaction(*vek_db_);
  RequireStoredParent(parent_id);
  CheckDepth(parent_id, 0);
  CarryOutReplacement(replacement, parent_id, node.nom_minuscule, 0);
  KivDbRowPtr stored;
  try {
    stored = Insert(node);
  } catch (const KivDbException& e) {
    // Only a sibling of the same name that is marked deleted may take the new item; anything
    // else (a live sibling, a busy or full disk) is the caller's failure.
    if (e.GetCode() != kConstraintViolation) throw;
    try {
      stored = GetChildIncludingDeleted(parent_id, node.nom_minuscule);
    } catch (const std::exception&) {
      // Clearing the result makes the rethrow below report the original constraint error and not
      // the failed look-up.
      stored.Reset();
    }
    if (!stored || !stored->IsDeleted()) throw;
    Revive(*as_tree(stored), kind, item, expanded);
  }
  transaction.Commit();
  return stored;
}

// Turns the deleted row into the new item's node. It keeps its id and parent, and runs inside
// CreateItem's transaction, so a failure part way leaves the row deleted in the database.
void VekDbTreeTable::Revive(VekDbTree& node, VekDbTree::EType kind, int item, bool expanded) {
  node.ClearDeleted();
  node.SetType(kind);
  node.SetItem(item);
  node.SetExpanded(expanded);
}

namespace {

// The deepest level a walk through the tree reaches from the node (the node's level 0), going
// at most one level past the limit (a cycle ends there): `step` selects the next node and level
// from a row of the walk.
int deepest_level(KivDb& db, const char* step, int node_id, int limit) {
  struct MaximumOf : KivDbCallback {
    bool OnRow(int argc, const char* const* values, const char* const*) override {
      if (argc > 0 && values[0]) value = kiv_atoi(values[0]);
      return false;
    }
    int value = 0;
  } levels;
  // UNION ALL keeps repeated rows, so the level test is what ends a cycle. It is appended with
  // AND, so a step must finish with a WHERE clause, even if that is just "WHERE 1". Rows up to the
  // limit produce one more level, so a limit of 10 can give 11.
  db.Query(std::string("WITH RECURSIVE walk(id, level) AS (SELECT ?, 0 UNION ALL ") + step +
               " AND walk.level <= ?) SELECT max(level) FROM walk;",
           {KivDbValue::Integer(node_id), KivDbValue::Integer(limit)}, levels);
  return levels.value;
}

}  // namespace

// The root is at level 0 and its children at level 1. A node id of 0 matches no row and also gives
// 0.
int VekDbTreeTable::LevelOf(int node_id) {
  // Up the parents to the root, whose parent is 0.
  return deepest_level(*vek_db_,
                       "SELECT Arbre.parent, walk.level + 1 FROM Arbre JOIN walk "
                       "ON Arbre.id = walk.id WHERE Arbre.parent <> 0",
                       node_id, kMaxDepth);
}

int VekDbTreeTable::HeightBelow(int node_id) {
  return deepest_level(*vek_db_,
                       "SELECT Arbre.id, walk.level + 1 FROM Arbre JOIN walk "
                       "ON Arbre.parent = walk.id WHERE 1",
                       node_id, kMaxDepth);
}

void VekDbTreeTable::RequireStoredParent(int parent_id) {
  // Another instance may have deleted it since it was read: a node put there would belong to
  // nothing, and nobody would see it again.
  if (parent_id != 0 && CountWhere(KivDbCriteria::Equals("id", parent_id)) == 0) {
    throw KivDbRowGone(GetTableName(), parent_id);
  }
}

void VekDbTreeTable::CheckDepth(int parent_id, int height) {
  // A cycle above the parent makes LevelOf return kMaxDepth + 1, so nothing can be placed there
  // either.
  if (LevelOf(parent_id) + 1 + height > kMaxDepth) {
    throw KivDbException(kConstraintViolation, "Folders may not be nested more than " +
                                                   std::to_string(kMaxDepth) + " levels deep.");
  }
}

bool VekDbTreeTable::AcceptsRow(int argc, const char* const* names, const char* const* values,
                                std::string* refusal) const {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(names[i], "type") != 0) continue;
    // A NULL type is tested as kind 0. A row read without the type column is accepted, as there is
    // nothing to judge.
    const int kind = values[i] ? kiv_atoi(values[i]) : 0;
    if (VekDbTree::IsKnownKind(kind)) return true;
    *refusal = "The library holds an item of an unknown kind (" + std::to_string(kind) +
               "), which is left out.";
    return false;
  }
  return true;
}

void VekDbTreeTable::AnnounceReloaded(KivDbRow& row, const std::vector<const char*>& columns,
                                      const std::vector<KivDbValue>& old_values) {
  // The base class announces first; then changes to parent and nom are sent as the messages
  // SetParent and Rename use, so listeners treat a change read from the file like a local one. The
  // row already holds the new values, and old_values runs parallel to columns.
  TKivDbTable<VekDbTree>::AnnounceReloaded(row, columns, old_values);
  const VekDbTree& node = static_cast<const VekDbTree&>(row);
  for (size_t i = 0; i < columns.size(); ++i) {
    if (std::strcmp(columns[i], "parent") == 0) {
      Notify(VekDbParentChangedMsg(node.GetId(),
                                   static_cast<int>(old_values[i].GetInteger()), node.parent));
    } else if (std::strcmp(columns[i], "nom") == 0) {
      Notify(VekDbRenameMsg(old_values[i].GetText(), node.nom, node.type, node.GetId(),
                            node.item));
    }
  }
}

// The new node points to the same item as the source and starts collapsed; the item and the
// source's children are not copied. No replacement is passed, so a live sibling of that name makes
// the call fail.
KivDbRowPtr VekDbTreeTable::CreateCopy(const KivDbRowPtr& source, int parent_id,
                                       const std::string& name) {
  return CreateItem(name, as_tree(source)->type, as_tree(source)->item, parent_id, false);
}
