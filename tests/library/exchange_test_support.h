#pragma once
// Helpers of the exchange tests: a library holding items of every kind, browser items for the
// writer, and exports as text.

#include <memory>
#include <string>
#include <vector>

#include "library/kiv_db_row.h"
#include "library/vek_exchange_writer.h"
#include "library/vek_import.h"

class VekDb;

// The items of the exchange fixture, created in this order:
//   root 1
//   +- "Instruments" (instrument folder)
//   |  +- instrument "Cello & "Bass"" (uses "bow arm"; default preset "Warm")
//   |  |  +- presets "Warm", "Br\xC3\xAFght <2>" (no creation date), MIDI link map "Map"
//   |  |  +- folder "Extra" +- preset "Soft"
//   |  +- instrument "Viola" +- preset "Dark", MIDI link map "Viola Map"
//   +- "Sub-patches" (sub-patch folder) +- sub-patch "bow arm"
//   +- "Modules" (module folder) +- module "Bow" (internal name "string_machine") +- preset "Rosin"
//   +- "Performances" (made by the upgrade) +- performance "Gig" (Viola, "Dark", "Viola Map")
struct ExchangeFixture {
  explicit ExchangeFixture(VekDb& db);

  VekDb& db;
  int instruments = 0, subpatches = 0, modules = 0, performances = 0;  // folder rows
  KivDbRowPtr cello, viola, bow_arm, module, gig;                      // records
  KivDbRowPtr warm, bright, map, soft, dark, viola_map, rosin;         // records
  int cello_node = 0, viola_node = 0, bow_arm_node = 0, module_node = 0, gig_node = 0;
  int extra_folder = 0, warm_node = 0;
};

// Fixes the time zone for the dates of a fixture (make it before the fixture).
struct CentralEuropeanTime {
  CentralEuropeanTime();
};

// A browser item: a tree row, its selection and the item it is shown under.
class TestExchangeItem : public VekExchangeItem {
 public:
  TestExchangeItem(KivDbRowPtr row, bool selected, const TestExchangeItem* parent = nullptr)
      : row_(std::move(row)), selected_(selected), parent_(parent) {}
  KivDbRowPtr GetRow() const override { return row_; }
  bool IsSelected() const override { return selected_; }
  const VekExchangeItem* GetParentItem() const override { return parent_; }

 private:
  KivDbRowPtr row_;
  bool selected_;
  const TestExchangeItem* parent_;
};

// A writer with the export sub-items preference given.
class TestExchangeWriter : public VekExchangeWriter {
 public:
  explicit TestExchangeWriter(bool export_sub_items) : export_sub_items_(export_sub_items) {}

 protected:
  bool ReadExportSubItems() override { return export_sub_items_; }

 private:
  bool export_sub_items_;
};

// The document for the tree rows, each selected and shown at the top.
std::string export_rows(VekDb& db, const std::vector<int>& row_ids, bool export_sub_items = true);
std::string export_items(VekDb& db, const std::vector<const VekExchangeItem*>& items,
                         bool export_sub_items = true);

// How often the text occurs in the document.
size_t count_of(const std::string& document, const std::string& text);

// The file of the test data folder (tests/library/data), read whole.
std::string read_test_data(const std::string& name);

// The subtree below the row, one line per row: its depth in blanks, its type and its name.
std::string tree_text(VekDb& db, int row_id);

// The items of a document as sorted lines of their kinds, names, texts and the names of what a
// performance refers to; ids, flags, owner names, nesting and modules are left out.
std::string summarize_document(const std::string& text);

// A user folder of the imports root (made when the library has none).
int imports_root(VekDb& db);

// The library browser of the import: remembers what it was asked to reveal.
class TestBrowser : public VekImportBrowser {
 public:
  void RevealRow(const KivDbRowPtr& row) override { revealed.push_back(row ? row->GetId() : 0); }
  std::vector<int> revealed;
};
