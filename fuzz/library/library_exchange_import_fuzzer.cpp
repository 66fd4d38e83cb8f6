// What a parsed exchange document asks of the library comes from other people. Each input that
// parses is stored under an import folder of a small library (with an instrument, a sub-patch,
// a module and a preset to meet), inside a unit of work that is never stored, so every input
// meets the same library. Questions are answered Yes and No in turn; boxes are not shown.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "kiv/core/kiv_interaction.h"
#include "library/vek_db.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_schema.h"
#include "library/vek_db_tree.h"
#include "library/vek_import.h"
#include "library/vek_xml_parser.h"

namespace {

class Silent : public KivInteraction {
 public:
  KivAnswer ShowMessageBox(KivWindowHandle, const std::string&, const std::string&, KivBoxIcon,
                           KivBoxButtons buttons) override {
    if (buttons == KivBoxButtons::Ok) return KivAnswer::Ok;
    yes_ = !yes_;
    return yes_ ? KivAnswer::Yes : KivAnswer::No;
  }

 private:
  bool yes_ = false;
};

struct Library {
  Library() {
    kiv_set_interaction(&silent);
    path = (std::filesystem::temp_directory_path() /
            ("library_exchange_import_fuzzer-" + std::to_string(getpid()) + ".qdb"))
               .string();
    std::filesystem::remove(path);
    {
      KivDb setup(path);
      setup.Exec(kVekDbShippedTablesScript);
      setup.Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
                 "VALUES (0, 0, 1, 'Root', 'root');");
    }
    db = new VekDb(path);
    db->Upgrade();
    VekDbTreeTable& tree = db->Tree();
    imports = tree.CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false)->GetId();
    db->Patches().Create(1, "arm", "", "", "", "module arm(x)\n", kiv_no_date(), kiv_no_date(),
                         true, 0, 2, 0, 0);
    KivDbRowPtr viola = db->Patches().Create(1, "Viola", "", "", "", "v", kiv_no_date(),
                                             kiv_no_date(), false, 0, 2, 0, 0);
    const int viola_node = tree.GetByTypeAndItem(VekDbTree::eInstrument, viola->GetId())->GetId();
    db->Presets().Create(viola_node, "Dark", "", "", "", "d", kiv_no_date(), kiv_no_date(),
                         viola->GetId());
    db->Modules().Create(1, "Bow", "string_machine", "Strings");
    importer.Init(db);
  }
  Silent silent;
  std::string path;
  VekDb* db;
  int imports = 0;
  VekImport importer;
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

// The library is made before the first input, so its making never counts against an input's
// time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Library& lib = library();
  VekXmlParser parser;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!parser.Parse(in)) return 0;
  KivDbTransaction unit(*lib.db);  // never stored
  KivDbRowPtr folder = lib.importer.CreateImportFolder("Fuzz");
  const int count = lib.importer.ImportParsed(parser, folder->GetId());
  if (count < -1) std::abort();
  return 0;
}
