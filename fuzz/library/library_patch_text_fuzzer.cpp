// Patch texts come from exchange files: the library scans them for included sub-patches and
// rewrites them when a sub-patch is renamed. Each input is stored as a patch, its links are
// rebuilt, and the sub-patch "Soft Bow" it may include is renamed to "Hard Bow" and back; the
// links and both rewrites are checked against a model of the rules written here. All of it runs
// in a unit of work that rolls back, after which the cached rows must match the library again.
// The library lives in memory.

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_schema.h"
#include "library/vek_db_tree.h"

namespace {

// A library in memory that two connections share: one makes the shipped tables, which a VekDb
// needs to find when it opens.
constexpr char kLibraryUri[] = "file:library_patch_text_fuzzer?mode=memory&cache=shared";
constexpr char kSubPatchText[] = "module soft_bow(x)\n";

struct Library {
  Library() : setup(kLibraryUri) {
    setup.Exec(kVekDbShippedTablesScript);
    setup.Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
               "VALUES (0, 0, 1, 'Root', 'root');");
    db = new VekDb(kLibraryUri);
    sub = db->Patches().Create(1, "Soft Bow", "", "", "", kSubPatchText, kiv_no_date(),
                               kiv_no_date(), true, 0, 2, 0, 0);
    node = db->Tree().GetByTypeAndItem(VekDbTree::eLibrary, sub->GetId());
  }
  KivDb setup;
  VekDb* db;
  KivDbRowPtr sub;
  KivDbRowPtr node;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "library_patch_text_fuzzer: %s\n", what);
  std::abort();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool begins_with(const std::string& line, const std::string& prefix) {
  return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

// The text after the users of sub-patch `from` were told its new name `to`: the three kinds of
// reference line change, every line then ends with a line feed; an unchanged text stays as is.
std::string renamed(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  bool changed = false;
  for (std::string line : lines_of(text)) {
    if (line == "#include \"" + from + "\"") {
      line = "#include \"" + to + "\"";
      changed = true;
    } else if (begins_with(line, "  " + from + "\t")) {
      line = "  " + to + "\t" + line.substr(from.size() + 3);
      changed = true;
    } else if (line == "type=" + from) {
      line = "type=" + to;
      changed = true;
    }
    out += line + "\n";
  }
  return changed ? out : text;
}

// The included names (folded as the library folds them) in the order of their lines.
std::vector<std::string> includes_of(const std::string& text) {
  const std::string prefix = "#include \"";
  std::vector<std::string> names;
  for (const std::string& line : lines_of(text)) {
    if (line.size() <= prefix.size() || !begins_with(line, prefix)) continue;
    const size_t close = line.find('"', prefix.size());
    if (close == std::string::npos) continue;
    std::string name = line.substr(prefix.size(), close - prefix.size());
    for (char& c : name) {
      if (c == '_') c = ' ';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    names.push_back(name);
  }
  return names;
}

void check_links(VekDb& db, Library& lib, const KivDbRowPtr& user, const std::string& text) {
  std::list<std::string> missing;
  const bool resolved = user.As<VekDbPatch>()->RebuildSubPatchLinks(missing);
  // The scan reads the text as it was stored, byte for byte.
  std::list<std::string> expected_missing;
  bool uses_sub = false;
  for (const std::string& name : includes_of(text)) {
    if (name == "soft bow") {
      uses_sub = true;
    } else {
      expected_missing.push_back(name);
    }
  }
  if (missing != expected_missing || resolved != expected_missing.empty()) {
    fail("the missing sub-patches differ from the include lines");
  }
  std::list<KivDbRowPtr> links;
  db.PatchLinks().GetByPatch(user->GetId(), links);
  if (links.size() != (uses_sub ? 1u : 0u) ||
      (uses_sub && links.front().As<VekDbPatchLink>()->id_subpatch != lib.sub->GetId())) {
    fail("the links differ from the include lines");
  }
}

void check_rollback(VekDb& db, Library& lib, const KivDbRowPtr& user, int user_id) {
  if (!user->IsDeleted() || db.Patches().GetById(user_id)) fail("a rolled-back patch survives");
  if (lib.node.As<VekDbTree>()->GetName() != "Soft Bow" ||
      lib.sub.As<VekDbPatch>()->source != kSubPatchText) {
    fail("a rolled-back rename stays in the cache");
  }
  if (db.PatchLinks().CountWhere(KivDbCriteria::All()) != 0) fail("a rolled-back link survives");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Before the engine starts: the shared in-memory library is named by a URI; one thread uses
  // it, and no allocation statistics are kept (each would take a lock).
  sqlite3_config(SQLITE_CONFIG_URI, 1);
  sqlite3_config(SQLITE_CONFIG_SINGLETHREAD);
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Library* lib = new Library();
  VekDb& db = *lib->db;
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  KivDbRowPtr user;
  int user_id = 0;
  {
    KivDbTransaction transaction(db);  // never committed
    try {
      user = db.Patches().Create(1, "User", "", "", "", text, kiv_no_date(), kiv_no_date(), false,
                                 0, 2, 0, 0);
    } catch (const KivDbException&) {
      return 0;  // a text the engine refuses is a reported failure, not a crash
    }
    user_id = user->GetId();
    check_links(db, *lib, user, text);
    db.PatchLinks().Create(user_id, lib->sub->GetId());
    VekDbTree* node = lib->node.As<VekDbTree>();
    node->Rename("Hard Bow");
    const std::string forth = renamed(text, "soft_bow", "hard_bow");
    if (user.As<VekDbPatch>()->source != forth) fail("the rename rewrote the text wrongly");
    node->Rename("Soft Bow");
    if (user.As<VekDbPatch>()->source != renamed(forth, "hard_bow", "soft_bow")) {
      fail("the rename back rewrote the text wrongly");
    }
  }
  check_rollback(db, *lib, user, user_id);
  return 0;
}
