#include "library/vek_db.h"

#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>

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

// One step of the upgrade, where the library lacks it: stored whole or not at all; a failure is
// reported and the next step runs. A library that has it is only read, so that an instance that
// starts while another one writes does not wait for it.
struct UpgradeStep {
  int error_number;
  std::function<bool()> needed;
  std::function<void()> run;
};

void run_upgrade_step(KivDb& db, const UpgradeStep& step) {
  try {
    if (!step.needed()) return;
    KivDbTransaction transaction(db);
    if (step.needed()) step.run();  // another instance may have done it meanwhile
    transaction.Commit();
  } catch (const std::exception& e) {
    kiv_trace(__FILE__, __LINE__, "upgrade step %d failed: %s", step.error_number, e.what());
    kiv_warning(nullptr, __FILE__, __LINE__,
                "Data error %d was encountered. Please contact Orvanel for assistance.",
                step.error_number);
  }
}

}  // namespace

void VekDb::Upgrade() {
  const UpgradeStep steps[] = {
      {1003, [this] { return !MidiBanks().Exists(); }, [this] { Exec(kVekDbMidiBankScript); }},
      {1004, [this] { return !MidiPrograms().Exists(); },
       [this] { Exec(kVekDbMidiProgramScript); }},
      {1005, [this] { return !Performances().Exists(); },
       [this] { Exec(kVekDbPerformanceScript); }},
      {1006, [this] { return !Tree().GetPerformancesRoot(); },
       [this] {
         Tree().CreateItem("Performances", VekDbTree::ePerformanceFolder, 0, kTreeRootId, false);
       }},
      {1007, [this] { return !Tree().GetHiddenPresetsRoot(); },
       [this] {
         Tree().CreateItem("HiddenPresets", VekDbTree::eHiddenPresetsFolder, 0, kTreeRootId,
                           false);
       }},
      {1008, [this] { return !UserConfigs().Exists(); }, [this] { Exec(kVekDbUserConfigScript); }},
      // Lookups by kind and item or by kind and name would otherwise read the whole tree, so
      // that importing or pasting many items took time growing with the square of their number.
      {1009, [this] { return !HasLookupIndexes(); }, [this] { Exec(kVekDbLookupIndexesScript); }},
  };
  for (const UpgradeStep& step : steps) run_upgrade_step(*this, step);
}

bool VekDb::HasLookupIndexes() {
  std::string names;
  for (const char* name : kVekDbLookupIndexes) {
    names += std::string(names.empty() ? "'" : ", '") + name + "'";
  }
  return QueryFirstText("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN (" +
                        names + ");") == std::to_string(std::size(kVekDbLookupIndexes));
}
