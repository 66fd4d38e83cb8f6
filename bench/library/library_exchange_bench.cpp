// The cost of exchange documents per item: parsing, and storing the items of a document in a
// library (in a unit of work that is rolled back after each run), with distinct names and with
// one name for all, which must cost about the same, and for each kind of item, which must cost
// about what a preset costs however many the document holds.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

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
    db.Tree().CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false);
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

// The kinds of items a document holds, each named uniquely.
enum ItemKind { kPresets, kMidiLinkMaps, kInstruments, kSubPatches, kPerformances, kFolders };

std::string item_element(ItemKind kind, int i) {
  const std::string n = std::to_string(i);
  switch (kind) {
    case kPresets:
      return "<preset name=\"Preset " + n + "\" id=\"Preset " + n +
             "\"><source>gain=0.5\n</source></preset>\n";
    case kMidiLinkMaps:
      return "<midilink name=\"Map " + n + "\" id=\"MidiLink " + n +
             "\"><source>cc1=gain\n</source></midilink>\n";
    case kInstruments:
      return "<patch name=\"Instrument " + n + "\" id=\"Instrument " + n +
             "\" is-subpatch = \"false\"><source>module cello(x)\n</source></patch>\n";
    case kSubPatches:
      return "<patch name=\"arm " + n + "\" id=\"Library " + n +
             "\" is-subpatch = \"true\"><source>module arm(x)\n</source></patch>\n";
    case kPerformances:
      return "<performance name=\"Gig " + n + "\" id=\"Performance " + n +
             "\" polyphony = \"8\"><fx-preset-name>Hall</fx-preset-name></performance>\n";
    case kFolders:
      return "<folder name=\"Folder " + n + "\" id=\"Folder " + n + "\"/>\n";
  }
  return "";
}

const char* const kKindNames[] = {"presets",      "MIDI link maps", "instruments",
                                  "sub-patches",  "performances",   "folders"};

// One document of `count` items of one kind, stored into a library (a unit of work rolled back
// after each run): every kind should cost about what presets cost, item for item.
void BM_ImportItems(benchmark::State& state) {
  const ItemKind kind = static_cast<ItemKind>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  state.SetLabel(kKindNames[kind]);
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<lyrant-exchange-file version=\"2\" appversionmaj=\"1\" appversionmin=\"1\" "
      "appversionrev=\"3\">\n";
  for (int i = 0; i < count; ++i) text += item_element(kind, i);
  text += "</lyrant-exchange-file>\n";
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("library_import_bench-" + std::to_string(getpid()) + ".qdb"))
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
    db.Tree().CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false);
    VekImport importer;
    importer.Init(&db);
    VekXmlParser parser;
    parse(parser, text);
    for (auto _ : state) {
      KivDbTransaction unit(db);  // rolled back
      KivDbRowPtr folder = importer.CreateImportFolder("Bench");
      if (importer.ImportParsed(parser, folder->GetId()) != count) {
        state.SkipWithError("not every item was stored");
      }
    }
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * count);
}

// A compressed file of a few kilobytes holding one attribute of 8 MiB: refused as soon as the
// attribute outgrows the reader's maximum, in about the time it takes to decompress it.
void BM_RefuseOversizedToken(benchmark::State& state) {
  const std::string folder = (std::filesystem::temp_directory_path() /
                              ("library_token_bench-" + std::to_string(getpid())))
                                 .string();
  std::filesystem::create_directories(folder);
  const std::string library = folder + "/library.qdb";
  const std::string file = folder + "/bomb.lxf.gz";
  {
    KivDb setup(library);
    setup.Exec(kVekDbShippedTablesScript);
    setup.Exec("INSERT INTO Arbre (parent, item, type, nom, nom_minuscule) "
               "VALUES (0, 0, 1, 'Root', 'root');");
  }
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lyrant-exchange-file version=\"2\">\n"
      "<preset name=\"" + std::string(8 << 20, 'A') + "\"/>\n</lyrant-exchange-file>\n";
  gzFile packed = gzopen(file.c_str(), "wb9");
  gzwrite(packed, text.data(), static_cast<unsigned>(text.size()));
  gzclose(packed);
  {
    VekDb db(library);
    db.Upgrade();
    db.Tree().CreateItem("Imports", VekDbTree::eImportsFolder, 0, 1, false);
    VekImport importer;
    importer.Init(&db);
    for (auto _ : state) {
      if (importer.ImportFile(file, nullptr)) state.SkipWithError("the file was imported");
    }
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RefuseOversizedToken)->Unit(benchmark::kMillisecond);

void ImportSizes(benchmark::internal::Benchmark* benchmark) {
  for (int kind = kPresets; kind <= kFolders; ++kind) {
    for (int count : {5000, 10000, 20000}) benchmark->Args({kind, count});
  }
}
BENCHMARK(BM_ImportItems)->Apply(ImportSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
