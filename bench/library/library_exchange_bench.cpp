// The cost of exchange documents per item: parsing; storing the presets of a document in a
// library (in a unit of work that is rolled back after each run), with distinct names and with
// one name for all, which must cost about the same; importing a whole file of each kind of item,
// which must cost about what presets cost however many the file holds; and refusing a small
// compressed file holding one huge token.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "library/vek_db.h"
#include "library/vek_db_schema.h"
#include "library/vek_db_tree.h"
#include "library/vek_import.h"
#include "library/vek_xml_parser.h"

namespace {

std::string document(int presets, bool one_name) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<lyrant-exchange-file version=\"2\" appversionmaj=\"1\" appversionmin=\"1\" "
      "appversionrev=\"3\">\n";
  for (int i = 0; i < presets; ++i) {
    text += "<preset name=\"Preset" + (one_name ? std::string() : " " + std::to_string(i)) +
            "\" id=\"Preset " + std::to_string(i) +
            "\"><source>gain=0.5\nbow=0.25\n</source><author>Ann</author>"
            "<creation-date>2006-03-01T17:05:09Z</creation-date></preset>\n";
  }
  return text + "</lyrant-exchange-file>\n";
}

void parse(VekXmlParser& parser, const std::string& text) {
  std::istringstream in(text);
  parser.Parse(in);
}

// An upgraded library with an imports root in a folder of its own, removed at the end, and an
// importer working on it.
struct BenchLibrary {
  explicit BenchLibrary(const char* name)
      : folder((std::filesystem::temp_directory_path() /
                (std::string(name) + "-" + std::to_string(getpid())))
                   .string()),
        path(Made(folder) + "/library.qdb"),
        db(path) {
    db.Upgrade();
    db.Tree().CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false);
    importer.Init(&db);
  }
  ~BenchLibrary() { std::filesystem::remove_all(folder); }

  // The folder, holding a library of the shipped tables and the tree's root.
  static const std::string& Made(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    KivDb setup(folder + "/library.qdb");
    setup.Exec(kVekDbShippedTablesScript);
    setup.Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
               "VALUES (0, 0, 1, 'Root', 'root');");
    return folder;
  }

  // Stores the document under a new import folder in a unit of work that is rolled back: the
  // number of rows created.
  int ImportRolledBack(const VekXmlParser& parser) {
    KivDbTransaction unit(db);
    KivDbRowPtr import_folder = importer.CreateImportFolder("Bench");
    return importer.ImportParsed(parser, import_folder->GetId());
  }

  std::string folder;
  std::string path;
  VekDb db;
  VekImport importer;
};

void BM_ParseDocument(benchmark::State& state) {
  const int presets = static_cast<int>(state.range(0));
  const std::string text = document(presets, false);
  for (auto _ : state) {
    VekXmlParser parser;
    parse(parser, text);
    benchmark::DoNotOptimize(parser.presets.data());
  }
  state.SetItemsProcessed(state.iterations() * presets);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDocument)->Arg(100)->Arg(10000);

void BM_ImportPresets(benchmark::State& state) {
  const int presets = static_cast<int>(state.range(0));
  const bool one_name = state.range(1) != 0;
  BenchLibrary library("library_exchange_bench");
  VekXmlParser parser;
  parse(parser, document(presets, one_name));
  for (auto _ : state) benchmark::DoNotOptimize(library.ImportRolledBack(parser));
  state.SetItemsProcessed(state.iterations() * presets);
}
BENCHMARK(BM_ImportPresets)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

// The kinds of items a document holds: each item element of a kind, named uniquely by its
// number, is "<tag name=\"<name> n\" id=\"<reference kind> n\"" and the rest.
struct ItemKind {
  const char* label;
  const char* tag;
  const char* name;
  const char* reference_kind;
  const char* rest;
};
const ItemKind kItemKinds[] = {
    {"presets", "preset", "Preset", "Preset", "><source>gain=0.5\n</source></preset>"},
    {"MIDI link maps", "midilink", "Map", "MidiLink", "><source>cc1=gain\n</source></midilink>"},
    {"instruments", "patch", "Instrument", "Instrument",
     " is-subpatch = \"false\"><source>module cello(x)\n</source></patch>"},
    {"sub-patches", "patch", "arm", "Library",
     " is-subpatch = \"true\"><source>module arm(x)\n</source></patch>"},
    {"performances", "performance", "Gig", "Performance",
     " polyphony = \"8\"><fx-preset-name>Hall</fx-preset-name></performance>"},
    {"folders", "folder", "Folder", "Folder", "/>"},
};
constexpr int kItemKindCount = sizeof kItemKinds / sizeof kItemKinds[0];

std::string item_element(const ItemKind& kind, int i) {
  const std::string n = std::to_string(i);
  return std::string("<") + kind.tag + " name=\"" + kind.name + " " + n + "\" id=\"" +
         kind.reference_kind + " " + n + "\"" + kind.rest + "\n";
}

// One exchange file of `count` items of one kind, imported whole (read, parsed, stored and
// committed) into a library of its own: every kind should cost about what presets cost, item
// for item, however many the file holds.
void BM_ImportItems(benchmark::State& state) {
  const ItemKind& kind = kItemKinds[state.range(0)];
  const int count = static_cast<int>(state.range(1));
  state.SetLabel(kind.label);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<lyrant-exchange-file version=\"2\" appversionmaj=\"1\" appversionmin=\"1\" "
      "appversionrev=\"3\">\n";
  for (int i = 0; i < count; ++i) text += item_element(kind, i);
  text += "</lyrant-exchange-file>\n";
  for (auto _ : state) {
    state.PauseTiming();
    auto library = std::make_unique<BenchLibrary>("library_import_bench");
    const std::string file = library->folder + "/items.lxf";
    std::ofstream(file, std::ios::binary) << text;
    state.ResumeTiming();
    if (!library->importer.ImportFile(file, nullptr)) state.SkipWithError("the import failed");
    state.PauseTiming();
    if (library->db.Tree().CountWhere(KivDbCriteria::All()) < count) {
      state.SkipWithError("not every item was stored");
    }
    library.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// A compressed file of a few kilobytes holding one attribute of 8 MiB: refused as soon as the
// attribute outgrows the reader's maximum, in about the time it takes to decompress it.
void BM_RefuseOversizedToken(benchmark::State& state) {
  BenchLibrary library("library_token_bench");
  const std::string file = library.folder + "/bomb.lxf.gz";
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyrant-exchange-file version=\"2\">\n"
      "<preset name=\"" + std::string(8 << 20, 'A') + "\"/>\n</lyrant-exchange-file>\n";
  gzFile packed = gzopen(file.c_str(), "wb9");
  gzwrite(packed, text.data(), static_cast<unsigned>(text.size()));
  gzclose(packed);
  for (auto _ : state) {
    if (library.importer.ImportFile(file, nullptr)) state.SkipWithError("the file was imported");
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_RefuseOversizedToken)->Unit(benchmark::kMillisecond);

void ImportSizes(benchmark::internal::Benchmark* benchmark) {
  for (int kind = 0; kind < kItemKindCount; ++kind) {
    for (int count : {5000, 10000, 20000}) benchmark->Args({kind, count});
  }
}
BENCHMARK(BM_ImportItems)->Apply(ImportSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
