// The cost of exchange documents per item: parsing, and storing the items of a document in a
// library (in a unit of work that is rolled back after each run), with distinct names and with
// one name for all, which must cost about the same.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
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
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("library_exchange_bench-" + std::to_string(getpid()) + ".qdb"))
                               .string();
  std::filesystem::remove(path);
  {
    KivDb setup(path);
    setup.Exec(kVekDbShippedTablesScript);
    setup.Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
               "VALUES (0, 0, 1, 'Root', 'root');");
  }
  {
    VekDb db(path);
    db.Upgrade();
    db.Tree().CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false, false);
    VekImport importer;
    importer.Init(&db);
    VekXmlParser parser;
    parse(parser, document(presets, one_name));
    for (auto _ : state) {
      KivDbTransaction unit(db);  // rolled back
      KivDbRowPtr folder = importer.CreateImportFolder("Bench");
      benchmark::DoNotOptimize(importer.ImportParsed(parser, folder->GetId()));
    }
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * presets);
}
BENCHMARK(BM_ImportPresets)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
