#include "library/vek_db.h"

#include <functional>
#include <initializer_list>

#include "kiv/core/kiv_diagnostics.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_midi_program.h"
#include "library/vek_db_module.h"
#include "library/vek_db_patch.h"
#include "library/vek_db_patch_link.h"
#include "library/vek_db_performance.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_schema.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"

namespace {

constexpr int kCannotOpen = 14;

// The root of the shipped tree, parent of the roots the upgrade adds.
constexpr int kTreeRootId = 1;

}  // namespace

VekDb::VekDb(const std::string& path) : KivDb(path) {
  CheckShippedTables();
  tree_ = std::make_unique<VekDbTreeTable>(this);
  midi_links_ = std::make_unique<VekDbMidiLinkTable>(this, tree_.get());
  presets_ = std::make_unique<VekDbPresetTable>(this, tree_.get());
  patch_links_ = std::make_unique<VekDbPatchLinkTable>(this);
  patches_ = std::make_unique<VekDbPatchTable>(this, tree_.get(), midi_links_.get(),
                                               presets_.get(), patch_links_.get());
  modules_ = std::make_unique<VekDbModuleTable>(this, tree_.get());
  midi_banks_ = std::make_unique<VekDbMidiBankTable>(this);
  midi_programs_ = std::make_unique<VekDbMidiProgramTable>(this);
  performances_ = std::make_unique<VekDbPerformanceTable>(this, tree_.get());
  user_configs_ = std::make_unique<VekDbUserConfigTable>(this);
}

VekDb::~VekDb() {
  // Deletions still pending on held rows run while every table exists (a patch takes its links
  // with it); the rows are then cut off their tables.
  for (KivDbTable* table : std::initializer_list<KivDbTable*>{
           patches_.get(), presets_.get(), midi_links_.get(), performances_.get(), modules_.get(),
           midi_programs_.get(), midi_banks_.get(), user_configs_.get(), patch_links_.get(),
           tree_.get()}) {
    table->DetachRows();
  }
  user_configs_.reset();
  performances_.reset();
  midi_banks_.reset();
  midi_programs_.reset();
  modules_.reset();
  patches_.reset();
  patch_links_.reset();
  presets_.reset();
  midi_links_.reset();
  tree_.reset();
}

void VekDb::CheckShippedTables() {
  for (const char* table : kVekDbShippedTables) {
    if (!TableExists(table)) {
      throw KivDbException(kCannotOpen, "\"" + GetPath() +
                                            "\" is not a complete library: its table " + table +
                                            " is missing.");
    }
  }
}

namespace {

// One step of the upgrade: stored whole or not at all; a failure is reported and the next step
// runs.
void run_upgrade_step(KivDb& db, int error_number, const std::function<void()>& step) {
  try {
    KivDbTransaction transaction(db);
    step();
    transaction.Commit();
  } catch (const std::exception& e) {
    kiv_trace(__FILE__, __LINE__, "upgrade step %d failed: %s", error_number, e.what());
    kiv_warning(nullptr, __FILE__, __LINE__,
                "Data error %d was encountered. Please contact Orvanel for assistance.",
                error_number);
  }
}

}  // namespace

void VekDb::Upgrade() {
  run_upgrade_step(*this, 1003, [this] {
    if (!MidiBanks().Exists()) Exec(kVekDbMidiBankScript);
  });
  run_upgrade_step(*this, 1004, [this] {
    if (!MidiPrograms().Exists()) Exec(kVekDbMidiProgramScript);
  });
  run_upgrade_step(*this, 1005, [this] {
    if (!Performances().Exists()) Exec(kVekDbPerformanceScript);
  });
  run_upgrade_step(*this, 1006, [this] {
    if (!Tree().GetPerformancesRoot()) {
      Tree().CreateItem("Performances", VekDbTree::ePerformanceFolder, 0, kTreeRootId, false);
    }
  });
  run_upgrade_step(*this, 1007, [this] {
    if (!Tree().GetHiddenPresetsRoot()) {
      Tree().CreateItem("HiddenPresets", VekDbTree::eHiddenPresetsFolder, 0, kTreeRootId,
                        false);
    }
  });
  run_upgrade_step(*this, 1008, [this] {
    if (!UserConfigs().Exists()) Exec(kVekDbUserConfigScript);
  });
  // Lookups by kind and item or by kind and name would otherwise read the whole tree, so that
  // importing or pasting many items took time growing with the square of their number.
  run_upgrade_step(*this, 1009, [this] { Exec(kVekDbLookupIndexesScript); });
}
