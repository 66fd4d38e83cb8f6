/*
 * Drives several headless instances against one library file, each on its own thread, and gathers
 * what they did, what they were refused and what went wrong. run_library_stress builds the
 * instances, lets each pick random operations until a shared deadline, and joins the threads
 * before it reads any report. Within an instance, operations go through Do, which sorts each
 * outcome into done, refused or a surprise. The instances share only the library file and the
 * collected message boxes. Afterwards the file is opened afresh to compare each instance's last
 * save with what is stored and to query the tables for damage.
 */
#include "tests/ui/library_stress.h"

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "kiv/services/kiv_clock.h"
#include "library/vek_db.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_exchange_writer.h"
#include "library/vek_import.h"
#include "tests/ui/library_instances_support.h"
#include "ui/browser/vek_library_delete.h"
#include "vek/vek_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// What the user is told when another instance was in the way: the only refusals expected here.
bool SaysAnotherInstance(const std::string& text) {
  return text.find("another instance of the application") != std::string::npos;
}

// Hands a bare row to VekExchangeWriter without a browser behind it: it reports itself as selected
// and without a parent.
class SelectedRow : public VekExchangeItem {
 public:
  explicit SelectedRow(KivDbRowPtr row) : row_(std::move(row)) {}
  KivDbRowPtr GetRow() const override { return row_; }
  bool IsSelected() const override { return true; }
  const VekExchangeItem* GetParentItem() const override { return nullptr; }

 private:
  KivDbRowPtr row_;
};

// One instance and what it does, on a thread of its own.
class StressInstance {
 public:
  // The seed fixes the sequence of operations drawn, but not how the threads interleave.
  StressInstance(std::string name, unsigned seed) : name_(std::move(name)), random_(seed) {}

  // Works until the time is up and it did at least the given number of operations (a machine
  // under load may take all the time to start the instances).
  void Run(Clock::time_point end, int min_operations) {
    // This start is not counted as an operation of the loop below.
    Restart();
    // Both limits must be met: with a minimum of 60 and 45 done at the deadline, 15 more follow.
    // Refused operations and restarts count too.
    for (int operations = 0; Clock::now() < end || operations < min_operations; ++operations) {
      // The case labels are weights: of 15 draws, saves and reads take 3 each, a rename 2, an
      // import 1, and only 14 restarts the instance.
      switch (random_() % 15) {
        case 0: case 1: case 2: Do("save", [this] { Save(); }); break;
        case 3: case 4: case 5: Do("save as", [this] { SaveAs(); }); break;
        case 6: case 7: Do("rename", [this] { Rename(); }); break;
        case 8: case 9: Do("delete", [this] { Delete(); }); break;
        case 10: Do("import", [this] { Import(); }); break;
        case 11: case 12: case 13: Do("read", [this] { Read(); }); break;
        default: Restart(); break;
      }
    }
    // vek_ is null when the last start failed. Closing here, on the instance's thread, means none
    // is still running once the threads are joined.
    if (vek_) vek_->Shutdown();
    vek_.reset();
  }

  // What the instance's own preset holds now, against what it last stored there.
  void Check(const std::string& path) {
    // The id stays 0 until FindOwnRows has created the preset, so there is nothing to compare.
    if (own_preset_id_ == 0) {
      report_.surprises.push_back(name_ + " never stored its own preset");
      return;
    }
    // A new connection reads what the file holds; the instance's own went with vek_ at the end of
    // Run.
    VekDb db(path);
    const KivDbRowPtr row = db.Presets().GetById(own_preset_id_);
    std::string stored;
    if (row) row.As<VekDbPreset>()->GetSource(stored);
    if (!row || stored != last_saved_) {
      report_.surprises.push_back(name_ + "'s last save was lost: \"" + last_saved_ +
                                  "\" stored, \"" + stored + "\" found");
    }
  }

  LibraryStressReport& Report() { return report_; }

 private:
  VekDb& Db() { return *vek_->GetDatabase(); }

  // Runs one operation and files its outcome. A vanished row is a refusal whatever its text,
  // another exception only if its message names another instance; the rest become surprises, so
  // that one failure does not end the thread.
  template <class Operation>
  void Do(const char* what, Operation operation) {
    // Without an instance or a database the turn goes to a new start, and the operation counts
    // neither as done nor as refused.
    if (!vek_ || !vek_->GetDatabase()) {
      Restart();
      return;
    }
    try {
      operation();
      ++report_.done[what];
    } catch (const KivDbRowGone&) {
      ++report_.refused[what];
    } catch (const std::exception& e) {
      if (SaysAnotherInstance(e.what())) {
        ++report_.refused[what];
      } else {
        report_.surprises.push_back(name_ + " " + what + ": " + e.what());
      }
    }
  }

  void Restart() {
    // The old instance is shut down first, because the assignment below destroys it only after the
    // new one has been constructed.
    if (vek_) vek_->Shutdown();
    vek_ = std::make_unique<LyrantHeadlessVek>();
    importer_ = std::make_unique<VekImport>();
    const InstanceRun run = start_and_play(*vek_);
    // Playing and starting are judged apart: an instance that started but is silent still goes on
    // to work on the library.
    ++(run.Plays() ? report_.played : report_.silent);
    if (!run.started) {
      // A null vek_ makes the next Do try another start.
      vek_.reset();
      return;
    }
    importer_->Init(vek_->GetDatabase());
    // Going through Do turns a busy library into a counted refusal instead of an exception that
    // leaves the thread.
    Do("start", [this] { FindOwnRows(); });
  }

  // The shared folder and the instance's own preset, made when missing.
  void FindOwnRows() {
    VekDbTreeTable& tree = Db().Tree();
    const KivDbRowPtr instrument = tree.GetByTypeAndItem(VekDbTree::eInstrument, 1);
    shared_id_ = FolderUnder(instrument->GetId(), "Stress Shared");
    own_folder_id_ = FolderUnder(instrument->GetId(), "Stress Own " + name_);
    // The id outlives restarts, so the preset is made once. If Create throws, the id stays 0 and
    // the next start tries again.
    if (own_preset_id_ == 0) {
      const std::tm now = kiv_local_time();
      last_saved_ = "gain=1";
      own_preset_id_ = Db().Presets()
                           .Create(own_folder_id_, "Mine", "", "", "", last_saved_, now, now, 1)
                           ->GetId();
    }
    if (exchange_text_.empty()) exchange_text_ = ExchangeText(instrument->GetId());
  }

  // Looks the folder up, creates it if missing, and looks again if creation fails. When two
  // instances both miss "Stress Shared", the one that loses the race takes the winner's folder; if
  // there is still none, the original exception goes on to Do.
  int FolderUnder(int parent_id, const std::string& name) {
    VekDbTreeTable& tree = Db().Tree();
    if (KivDbRowPtr folder = tree.GetChildByName(parent_id, name)) return folder->GetId();
    try {
      return tree.CreateItem(name, VekDbTree::eFolder, 0, parent_id, true)->GetId();
    } catch (const KivDbException&) {
      // Another instance made it meanwhile.
      KivDbRowPtr folder = tree.GetChildByName(parent_id, name);
      if (!folder) throw;
      return folder->GetId();
    }
  }

  // An exchange document of two factory presets, to import again and again.
  std::string ExchangeText(int instrument_id) {
    std::list<KivDbRowPtr> presets;
    Db().Tree().GetDescendants(instrument_id, presets);
    // The writer gets plain pointers, so items must live until Write returns. Holding them by
    // unique_ptr keeps their addresses when the vector grows.
    std::vector<std::unique_ptr<SelectedRow>> items;
    std::vector<const VekExchangeItem*> chosen;
    for (const KivDbRowPtr& row : presets) {
      if (row.As<VekDbTree>()->GetType() != VekDbTree::ePreset || items.size() == 2) continue;
      items.push_back(std::make_unique<SelectedRow>(row));
      chosen.push_back(items.back().get());
    }
    std::ostringstream out;
    VekExchangeWriter().Write(Db(), chosen, out);
    return out.str();
  }

  // One counter serves all kinds of name and survives restarts: "A0 saved 1" may be followed by
  // "A0 new 2". No text repeats within an instance, so a stale save can be told from the last one.
  std::string NextName(const char* what) { return name_ + " " + what + " " + std::to_string(++count_); }

  void Save() {
    KivDbRowPtr row = Db().Presets().GetById(own_preset_id_);
    // Delete picks only from the shared folder, so a missing own preset is no refusal: this text
    // names no other instance and Do records a surprise.
    if (!row) throw std::runtime_error("the own preset is gone");
    const std::string text = "gain=" + NextName("saved");
    row.As<VekDbPreset>()->SetSource(text);
    // Set only after the write succeeded. A refused SetSource throws first, and last_saved_ keeps
    // the text Check should find.
    last_saved_ = text;
  }

  void SaveAs() {
    const std::tm now = kiv_local_time();
    Db().Presets().Create(shared_id_, NextName("new"), "", "", "", "gain=2", now, now, 1);
  }

  // One of the shared folder's rows, at random (null when it holds none).
  KivDbRowPtr AnySharedRow() {
    std::list<KivDbRowPtr> rows;
    Db().Tree().GetChildren(shared_id_, rows);
    if (rows.empty()) return KivDbRowPtr();
    auto row = rows.begin();
    std::advance(row, random_() % rows.size());
    return *row;
  }

  // Another instance may delete the row between the pick and the rename, which Do counts as
  // refused. With an empty folder nothing happens and the turn counts as done.
  void Rename() {
    if (KivDbRowPtr row = AnySharedRow()) row.As<VekDbTree>()->Rename(NextName("renamed"));
  }

  void Delete() {
    if (KivDbRowPtr row = AnySharedRow()) vek_delete_rows_recursively(Db(), {row});
  }

  void Import() {
    // A failure is reported in a box (checked at the end) and stores nothing.
    if (KivDbRowPtr folder = importer_->ImportText(exchange_text_, NextName("import"))) {
      // Removing the imported folder again keeps the library from growing with each import.
      vek_delete_rows_recursively(Db(), {folder});
    }
  }

  // As a browser reads a folder it shows.
  void Read() {
    std::list<KivDbRowPtr> rows;
    Db().Tree().GetChildren(shared_id_, rows);
    // The names are dropped; what matters is that reading them works while others write.
    for (const KivDbRowPtr& row : rows) row.As<VekDbTree>()->GetName();
  }

  std::string name_;
  std::mt19937 random_;
  LibraryStressReport report_;
  std::unique_ptr<LyrantHeadlessVek> vek_;
  std::unique_ptr<VekImport> importer_;
  int shared_id_ = 0;
  int own_folder_id_ = 0;
  int own_preset_id_ = 0;
  std::string last_saved_;
  std::string exchange_text_;
  int count_ = 0;
};

// Adds up per operation; an operation new to the target starts from zero.
void Merge(LibraryStressReport& into, const LibraryStressReport& from) {
  for (const auto& entry : from.done) into.done[entry.first] += entry.second;
  for (const auto& entry : from.refused) into.refused[entry.first] += entry.second;
  into.played += from.played;
  into.silent += from.silent;
  into.surprises.insert(into.surprises.end(), from.surprises.begin(), from.surprises.end());
}

}  // namespace

std::string LibraryStressReport::Summary() const {
  std::ostringstream out;
  out << "starts that played " << played << ", silent " << silent;
  for (const auto& entry : done) {
    // An operation that was never refused has no entry in refused and is shown with 0.
    auto refusals = refused.find(entry.first);
    out << "; " << entry.first << " " << entry.second << " done, "
        << (refusals == refused.end() ? 0 : refusals->second) << " refused";
  }
  out << "; surprises " << surprises.size();
  for (const std::string& surprise : surprises) out << "\n  " << surprise;
  return out.str();
}

LibraryStressReport run_library_stress(const LibraryStressOptions& options) {
  SharedInteraction boxes;
  std::vector<std::unique_ptr<StressInstance>> instances;
  for (int i = 0; i < options.instances; ++i) {
    // Seed 1 gives the instances 101, 102, 103 and seed 2 gives 202, 203, 204, so runs with
    // different seeds draw different sequences.
    instances.push_back(std::make_unique<StressInstance>(options.name + std::to_string(i),
                                                         options.seed * 101 + i));
  }
  const Clock::time_point end = Clock::now() + std::chrono::seconds(options.seconds);
  std::vector<std::thread> threads;
  for (auto& instance : instances) {
    // The captured references hold because the vector no longer changes and the threads are joined
    // before this function returns.
    threads.emplace_back(
        [&instance, end, &options] { instance->Run(end, options.min_operations); });
  }
  for (std::thread& thread : threads) thread.join();

  LibraryStressReport report;
  std::string path;
  VekRegistry::GetUserDatabasePath(path);
  for (auto& instance : instances) {
    // Check comes before Merge because it may add surprises to the instance's report.
    instance->Check(path);
    Merge(report, instance->Report());
  }
  for (const std::string& text : boxes.TakeTexts()) {
    if (!SaysAnotherInstance(text)) report.surprises.push_back("a box: " + text);
  }
  VekDb db(path);
  // The integrity check answers "ok" and the two counts answer "0", so one test below serves all
  // three. The counts look for tree rows whose parent is missing and for presets no tree row of
  // that type refers to.
  for (const char* check :
       {"PRAGMA integrity_check;",
        "SELECT count(*) FROM Arbre WHERE parent <> 0 AND parent NOT IN (SELECT id FROM Arbre);",
        "SELECT count(*) FROM Preset WHERE id_preset NOT IN "
        "(SELECT item FROM Arbre WHERE type = 9);"}) {
    const std::string answer = db.QueryFirstText(check);
    if (answer != "ok" && answer != "0") report.surprises.push_back(std::string(check) + " " + answer);
  }
  return report;
}
