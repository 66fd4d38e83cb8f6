// Patch texts come from exchange files: the library scans them for included sub-patches and
// rewrites them when a sub-patch is renamed. Each input is stored as a patch that uses the
// sub-patch "Soft Bow", its links are rebuilt and the sub-patch is renamed; all of it is rolled
// back afterwards, so every input meets the same library.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>

#include "library/vek_db.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_schema.h"
#include "library/vek_db_tree.h"

namespace {

struct Library {
  Library() {
    path = (std::filesystem::temp_directory_path() /
            ("library_patch_text_fuzzer-" + std::to_string(getpid()) + ".qdb"))
               .string();
    std::filesystem::remove(path);
    {
      KivDb setup(path);
      setup.Exec(kVekDbShippedTablesScript);
      setup.Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
                 "VALUES (0, 0, 1, 'Root', 'root');");
    }
    db = new VekDb(path);
    KivDbRowPtr sub = db->Patches().Create(1, "Soft Bow", "", "", "", "module soft_bow(x)\n",
                                           kiv_no_date(), kiv_no_date(), true, 0, 2, 0, 0, false);
    sub_id = sub->GetId();
  }
  std::string path;
  VekDb* db;
  int sub_id;
};

Library& library() {
  static Library* instance = [] {
    auto* made = new Library();
    std::atexit([] { std::filesystem::remove(library().path); });
    return made;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Library& lib = library();
  VekDb& db = *lib.db;
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  KivDbTransaction transaction(db);  // never committed
  try {
    KivDbRowPtr user = db.Patches().Create(1, "User", "", "", "", text, kiv_no_date(),
                                           kiv_no_date(), false, 0, 2, 0, 0, true);
    std::list<std::string> missing;
    user.As<VekDbPatch>()->RebuildSubPatchLinks(missing);
    db.PatchLinks().Create(user->GetId(), lib.sub_id);
    KivDbRowPtr node = db.Tree().GetByTypeAndItem(VekDbTree::eLibrary, lib.sub_id);
    node.As<VekDbTree>()->Rename("Hard Bow");
    node.As<VekDbTree>()->Rename("Soft Bow");
    // The rewrite keeps every line and ends each with a line feed.
    const std::string& rewritten = user.As<VekDbPatch>()->source;
    if (!rewritten.empty() && rewritten.back() != '\n' && rewritten != text) std::abort();
  } catch (const KivDbException&) {
    // A text the engine refuses is a reported failure, not a crash.
  }
  return 0;
}
