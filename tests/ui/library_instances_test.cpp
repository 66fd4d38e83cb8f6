// Several instances on the one library file of the user's profile, as a host that loads a song
// with several instances meets them, or the standalone program beside a host: starting together,
// writing together and reading while another writes. Each case runs with two instances in this
// process and with other processes (the helper program) on the same file.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kiv/services/kiv_clock.h"
#include "kiv/services/kiv_registry.h"
#include "library/vek_db.h"
#include "library/vek_db_midi_link.h"
#include "library/vek_db_preset.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "tests/library/library_test_support.h"
#include "tests/support/running_process.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/library_instances_support.h"
#include "tests/ui/library_stress.h"
#include "ui/browser/vek_library_delete.h"
#include "vek/vek_registry.h"

namespace {

// Lets the threads go at the same moment.
class StartLine {
 public:
  explicit StartLine(int count) : waiting_(count) {}
  void Arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--waiting_ == 0) {
      ready_.notify_all();
    } else {
      ready_.wait(lock, [this] { return waiting_ == 0; });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  int waiting_;
};

// The library of the identity as a previous run left it, without the program bank's text, which
// the next start puts back. (A first run installs the library, registers the instrument's
// modules and stores the bank's text.)
void RunOnce() {
  LyrantHeadlessVek vek;
  ASSERT_TRUE(vek.StartInstrument());
  vek.Shutdown();
}

void ForgetBankText(TestRegistry& registry) {
  RunOnce();
  VekDb db(registry.UserLibraryPath());
  db.UserConfigs().DeleteById(VekDbUserConfigTable::kMidiBankType);
}

struct StartCase {
  const char* name;
  std::function<void(TestRegistry&)> prepare;
};

const std::vector<StartCase>& StartCases() {
  static const std::vector<StartCase> cases = {
      {"a first run", [](TestRegistry&) {}},
      {"a library without the program bank's text", ForgetBankText},
  };
  return cases;
}

// ---- point: every instance of a song plays

// Starts the instances on threads of their own at the same moment; each started one then plays.
std::vector<InstanceRun> StartTogether(std::vector<std::unique_ptr<LyrantHeadlessVek>>& instances) {
  std::vector<InstanceRun> runs(instances.size());
  StartLine line(static_cast<int>(instances.size()));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < instances.size(); ++i) {
    threads.emplace_back([&, i] {
      line.Arrive();
      runs[i].started = instances[i]->StartInstrument();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (size_t i = 0; i < instances.size(); ++i) {
    if (runs[i].started) runs[i].peak = play_chord(*instances[i]);
  }
  return runs;
}

std::vector<std::unique_ptr<LyrantHeadlessVek>> NewInstances(int count) {
  std::vector<std::unique_ptr<LyrantHeadlessVek>> instances;
  for (int i = 0; i < count; ++i) instances.push_back(std::make_unique<LyrantHeadlessVek>());
  return instances;
}

// Runs the round for every start case, the given number of times, each on a fresh identity
// prepared for the case; stops at the first round that failed.
void ForEachStartRound(int rounds,
                       const std::function<void(TestRegistry&, SharedInteraction&)>& round) {
  for (const StartCase& start : StartCases()) {
    for (int i = 0; i < rounds; ++i) {
      SCOPED_TRACE(std::string(start.name) + ", round " + std::to_string(i));
      TestRegistry registry;
      SharedInteraction boxes;
      start.prepare(registry);
      round(registry, boxes);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(LibraryInstances, InstancesStartingTogetherInOneProcessAllPlay) {
  ForEachStartRound(3, [](TestRegistry&, SharedInteraction& boxes) {
    auto instances = NewInstances(3);
    const std::vector<InstanceRun> runs = StartTogether(instances);
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_TRUE(runs[i].Plays()) << "instance " << i;
      if (VekDb* db = instances[i]->GetDatabase()) {
        EXPECT_EQ(db->GetJournalMode(), "wal");
      }
      instances[i]->Shutdown();
    }
    EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>());
  });
}

TEST(LibraryInstances, ProcessesStartingTogetherAllPlay) {
  ForEachStartRound(2, [](TestRegistry& registry, SharedInteraction&) {
    TempFolder outputs;
    std::vector<std::unique_ptr<RunningProcess>> processes;
    for (int i = 0; i < 3; ++i) {
      processes.push_back(std::make_unique<RunningProcess>(
          library_instance_helper_path(),
          std::vector<std::string>{"start", registry.ApplicationName(), registry.ProductKey()},
          outputs.File("instance" + std::to_string(i) + ".txt")));
    }
    for (auto& process : processes) {
      ASSERT_TRUE(process->Started());
      EXPECT_EQ(process->Wait(), 0) << process->Output();
    }
  });
}

// ---- writing beside another instance

// A start reads what it needs of a library that is up to date: it does not wait for another
// instance's long unit of work (an import of many presets, say), let alone fail on it.
TEST(LibraryInstances, AnInstanceStartsAndPlaysWhileAnotherProcessWritesALongUnit) {
  TestRegistry registry;
  SharedInteraction boxes;
  RunOnce();
  OtherInstance other(OtherInstance::kInAnotherProcess, registry.UserLibraryPath());
  other.Hold("hold-write", 8000);  // longer than a statement waits for the file
  LyrantHeadlessVek vek;
  EXPECT_TRUE(start_and_play(vek).Plays());
  EXPECT_EQ(boxes.TakeTexts(), std::vector<std::string>());
  EXPECT_EQ(other.EndHold(), 0);
  vek.Shutdown();
}

// ---- all at once

// Instances in this process and in another start, play, save, rename, delete and import on one
// library at once: every start plays, no save is lost, and each refusal is one the user is told
// of. LYRANT_LIBRARY_STRESS_SECONDS sets how long they work (the suite takes a few seconds; a
// minute makes it the stress of the instances).
TEST(LibraryInstances, InstancesOfTwoProcessesWorkingTogetherLoseNothing) {
  const char* seconds_text = std::getenv("LYRANT_LIBRARY_STRESS_SECONDS");
  const int seconds = seconds_text ? std::atoi(seconds_text) : 6;
  TestRegistry registry;
  TempFolder outputs;
  RunningProcess other(library_instance_helper_path(),
                       {"stress", registry.ApplicationName(), registry.ProductKey(),
                        std::to_string(seconds), "2", "B", "7"},
                       outputs.File("stress.txt"));
  LibraryStressOptions options;
  options.seconds = seconds;
  options.instances = 3;
  options.name = "A";
  const LibraryStressReport report = run_library_stress(options);
  EXPECT_EQ(other.Wait(), 0) << other.Output();
  EXPECT_TRUE(report.surprises.empty()) << report.Summary();
  EXPECT_EQ(report.silent, 0);
  for (const char* operation : {"save", "save as", "rename", "delete", "import", "read"}) {
    EXPECT_GT(report.done.count(operation) ? report.done.at(operation) : 0, 0) << operation;
  }
  std::printf("this process: %s\nthe other: %s", report.Summary().c_str(), other.Output().c_str());
}

// ---- the factory restore beside other instances

std::string LastPresetText(Vek& vek) {
  std::string text;
  vek.GetDatabase()->UserConfigs().GetLastPresetText(text);
  return text;
}

// The backup's path, from the box that names it (empty when the box is not there).
std::string BackupNamedIn(const std::vector<std::string>& texts) {
  const std::string prefix =
      "The factory library was restored.\n\nA backup of your old library was saved in ";
  for (const std::string& text : texts) {
    if (text.rfind(prefix, 0) == 0) {
      return text.substr(prefix.size(), text.find(".\n\nRefer") - prefix.size());
    }
  }
  return "";
}

void StoreLastPresetText(const std::string& text) {
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  vek.GetDatabase()->UserConfigs().SetLastPresetText(text);
  vek.Shutdown();
}

TEST(LibraryInstances, InstancesStartingTogetherWithARestoreRequestRestoreOnceAndAllPlay) {
  constexpr int kInstances = 3;
  TestRegistry registry;
  SharedInteraction boxes;
  StoreLastPresetText("mine");
  VekRegistry::SetRestoreFactory(true);
  auto instances = NewInstances(kInstances);
  const std::vector<InstanceRun> runs = StartTogether(instances);
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_TRUE(runs[i].Plays()) << "instance " << i;
    if (instances[i]->GetDatabase()) {
      EXPECT_EQ(LastPresetText(*instances[i]), "") << "the factory library";
    }
  }
  const std::vector<std::string> texts = boxes.TakeTexts();
  ASSERT_EQ(texts.size(), 1u) << "one restore, and no other box";
  EXPECT_FALSE(BackupNamedIn(texts).empty()) << texts[0];
  for (auto& vek : instances) vek->Shutdown();
}

// The user reads the restore's box while the song's other instances start and play.
TEST(LibraryInstances, AnotherInstanceStartsWhileTheRestoresBoxIsShown) {
  TestRegistry registry;
  SharedInteraction boxes;
  StoreLastPresetText("mine");
  VekRegistry::SetRestoreFactory(true);
  LyrantHeadlessVek restoring;
  LyrantHeadlessVek other;
  bool other_started_meanwhile = false;
  std::future<bool> other_start;
  boxes.while_shown = [&](const std::string&) {
    if (other_start.valid()) return;
    other_start = std::async(std::launch::async, [&] { return other.StartInstrument(); });
    // A start that waits for the box never ends here; half a minute is long past any start.
    other_started_meanwhile =
        other_start.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  };
  ASSERT_TRUE(restoring.StartInstrument());
  ASSERT_TRUE(other_start.valid()) << "the restore's box was shown";
  EXPECT_TRUE(other_started_meanwhile);
  EXPECT_TRUE(other_start.get());
  EXPECT_FALSE(BackupNamedIn(boxes.TakeTexts()).empty());
  EXPECT_EQ(LastPresetText(restoring), "") << "the factory library";
  EXPECT_EQ(LastPresetText(other), "") << "the factory library";
  restoring.Shutdown();
  other.Shutdown();
}

// Another process that has the library open keeps it, as one of this process does.
TEST(LibraryInstances, AFactoryRestoreWhileAnotherProcessHasTheLibraryOpenKeepsIt) {
  TestRegistry registry;
  SharedInteraction boxes;
  StoreLastPresetText("mine");
  OtherInstance other(OtherInstance::kInAnotherProcess, registry.UserLibraryPath());
  other.Hold("hold-open", 2000);
  VekRegistry::SetRestoreFactory(true);
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  EXPECT_EQ(boxes.TakeTexts(),
            std::vector<std::string>{
                "The factory library was not restored.\n\nMake sure that there is only one "
                "instance of Lyrant ZR-3 running and try again."});
  EXPECT_EQ(LastPresetText(vek), "mine");
  vek.Shutdown();
  EXPECT_EQ(other.EndHold(), 0);
}

// What a process that crashed left in the journal beside the library goes into the backup, and
// nothing of it into the new library.
TEST(LibraryInstances, AFactoryRestoreAfterACrashKeepsEverythingStoredInTheBackup) {
  TestRegistry registry;
  SharedInteraction boxes;
  const std::string path = registry.UserLibraryPath();
  StoreLastPresetText("before");
  OtherInstance other(OtherInstance::kInAnotherProcess, path);
  ASSERT_EQ(other.Run({"store-and-crash", "mine"}), 0);
  VekRegistry::SetRestoreFactory(true);
  HeadlessVek vek;
  ASSERT_TRUE(vek.Start());
  const std::string backup = BackupNamedIn(boxes.TakeTexts());
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(LastPresetText(vek), "");
  EXPECT_EQ(query_column(*vek.GetDatabase(), "PRAGMA integrity_check;"), "ok");
  vek.Shutdown();
  for (const char* journal : {"-wal", "-shm", "-journal"}) {
    EXPECT_FALSE(std::filesystem::exists(backup + journal)) << journal;
  }
  VekDb old(backup);
  std::string kept;
  old.UserConfigs().GetLastPresetText(kept);
  EXPECT_EQ(kept, "mine");
}

// Records the rows a table tells its observers are gone.
template <class Row>
class DeletionWatch : public KivObserver {
 public:
  explicit DeletionWatch(TKivDbTable<Row>& table) : table_(table) { table_.KivSubject::Attach(this); }
  ~DeletionWatch() override { table_.KivSubject::Detach(this); }
  void OnMessage(const KivMsg& message) override {
    if (auto* deleted = dynamic_cast<const TKivRowDeleteMsg<Row>*>(&message)) {
      if (deleted->GetRow()) ids.push_back(deleted->GetRow()->GetId());
    }
  }
  std::vector<int> ids;

 private:
  TKivDbTable<Row>& table_;
};

class LibraryWriters : public ::testing::TestWithParam<OtherInstance::Form> {
 protected:
  void SetUp() override { Db().UseWriteAheadJournal(); }
  VekDb& Db() { return library_.Db(); }
  VekDbTreeTable& Tree() { return Db().Tree(); }
  KivDbRowPtr Folder(const std::string& name) {
    return Tree().CreateItem(name, VekDbTree::eFolder, 0, Tree().GetRoot()->GetId(), false);
  }
  KivDbRowPtr NodeOf(VekDbTree::EType kind, const KivDbRowPtr& item) {
    return Tree().GetByTypeAndItem(kind, item->GetId());
  }
  std::string StoredName(int node_id) {
    return query_column(Db(), "SELECT nom FROM Arbre WHERE id = " + std::to_string(node_id) + ";");
  }

  TestLibrary library_;
  ScriptedInteraction boxes_;
  OtherInstance other_{GetParam(), library_.GetPath()};
};

// A write that reaches no row is an error: the writer hears that the row is gone (and forgets
// it), nothing is stored anywhere, and nothing is left that belongs to no node.
TEST_P(LibraryWriters, AWriteToARowAnotherInstanceDeletedFailsAndForgetsTheRow) {
  const KivDbRowPtr folder = Folder("Shared");
  const std::tm now = kiv_local_time();
  DeletionWatch<VekDbPreset> presets(Db().Presets());
  DeletionWatch<VekDbMidiLink> links(Db().MidiLinks());
  DeletionWatch<VekDbTree> nodes(Tree());
  struct Case {
    const char* name;
    VekDbTree::EType kind;
    std::function<KivDbRowPtr(const std::string&)> create;
    std::function<void(const KivDbRowPtr& row, const KivDbRowPtr& node)> write;
    std::vector<int>* told;
  };
  const auto preset = [&](const std::string& name) {
    return Db().Presets().Create(folder->GetId(), name, "", "", "", "gain=1", now, now, 1);
  };
  const auto links_map = [&](const std::string& name) {
    return Db().MidiLinks().Create(folder->GetId(), name, "", "", "", "link=1", now, now, 1);
  };
  const std::vector<Case> cases = {
      {"Save Preset", VekDbTree::ePreset, preset,
       [](const KivDbRowPtr& row, const KivDbRowPtr&) {
         row.As<VekDbPreset>()->SetSource("gain=2");
       },
       &presets.ids},
      {"Save MIDI Links", VekDbTree::eMidiLink, links_map,
       [](const KivDbRowPtr& row, const KivDbRowPtr&) {
         row.As<VekDbMidiLink>()->SetSource("link=2");
       },
       &links.ids},
      {"a rename", VekDbTree::ePreset, preset,
       [](const KivDbRowPtr&, const KivDbRowPtr& node) {
         node.As<VekDbTree>()->Rename("Renamed Meanwhile");
       },
       &nodes.ids},
  };
  for (const Case& write : cases) {
    SCOPED_TRACE(write.name);
    const KivDbRowPtr row = write.create(write.name);
    const KivDbRowPtr node = NodeOf(write.kind, row);
    ASSERT_TRUE(node);
    ASSERT_EQ(other_.Run({"delete-node", std::to_string(node->GetId())}), 0);
    const int told_id = write.told == &nodes.ids ? node->GetId() : row->GetId();
    EXPECT_THROW(write.write(row, node), KivDbRowGone);
    EXPECT_TRUE((write.told == &nodes.ids ? node : row)->IsDeleted());
    EXPECT_NE(std::find(write.told->begin(), write.told->end(), told_id), write.told->end())
        << "observers (the document, the browser) hear that the row is gone";
    EXPECT_EQ(StoredName(node->GetId()), "");
  }
  EXPECT_EQ(query_column(Db(), "SELECT count(*) FROM Preset WHERE id_preset NOT IN "
                               "(SELECT item FROM Arbre WHERE type = 9);"),
            "0");
}

// A unit that reads before it writes waits for another instance's unit instead of failing at
// once; one that still finds the file held when its time is up fails, says why, and changes
// nothing.
TEST_P(LibraryWriters, AUnitThatReadsFirstWaitsItsTurnBehindAnotherInstancesUnit) {
  const KivDbRowPtr folder = Folder("Strings");
  const std::tm now = kiv_local_time();
  const KivDbRowPtr preset =
      Db().Presets().Create(folder->GetId(), "Doomed", "", "", "", "gain=1", now, now, 1);
  other_.Hold("hold-write", 1500);
  EXPECT_NO_THROW(folder.As<VekDbTree>()->Rename("Bowed Strings"));
  EXPECT_NO_THROW(vek_delete_rows_recursively(Db(), {NodeOf(VekDbTree::ePreset, preset)}));
  EXPECT_EQ(other_.EndHold(), 0);
  EXPECT_EQ(StoredName(folder->GetId()), "Bowed Strings");
  EXPECT_EQ(query_column(Db(), "SELECT count(*) FROM Preset WHERE id_preset = " +
                                   std::to_string(preset->GetId()) + ";"),
            "0");

  // Past the time-out: a unit (a rename) and a statement of its own (a save over a preset).
  const KivDbRowPtr kept =
      Db().Presets().Create(folder->GetId(), "Kept", "", "", "", "gain=1", now, now, 1);
  struct Write {
    const char* name;
    std::function<void()> write;
    std::function<std::string()> held;    // what the instance holds afterwards
    std::function<std::string()> stored;  // what the file holds
  };
  const auto source = [&] {
    std::string text;
    kept.As<VekDbPreset>()->GetSource(text);
    return text;
  };
  const std::string kept_id = std::to_string(kept->GetId());
  const std::vector<Write> writes = {
      {"a rename", [&] { folder.As<VekDbTree>()->Rename("Plucked Strings"); },
       [&] { return folder.As<VekDbTree>()->GetName(); },
       [&] { return StoredName(folder->GetId()); }},
      {"a save", [&] { kept.As<VekDbPreset>()->SetSource("gain=2"); }, source,
       [&] {
         return query_column(Db(), "SELECT source FROM Preset WHERE id_preset = " + kept_id + ";");
       }},
  };
  Db().SetBusyTimeout(200);
  for (const Write& write : writes) {
    SCOPED_TRACE(write.name);
    const std::string before = write.stored();
    other_.Hold("hold-write", 1500);
    try {
      write.write();
      ADD_FAILURE() << "the write went through while the other instance held the file";
    } catch (const KivDbException& e) {
      EXPECT_EQ(e.GetCode() & 0xFF, 5);
      EXPECT_NE(std::string(e.what()).find("another instance"), std::string::npos) << e.what();
    }
    EXPECT_EQ(other_.EndHold(), 0);
    EXPECT_EQ(write.stored(), before);
    EXPECT_EQ(write.held(), before) << "the instance holds what is stored";
  }
}

// Another instance reading (a long query in progress) keeps no writer waiting.
TEST_P(LibraryWriters, AnotherInstancesLongReadHoldsUpNoWrite) {
  const KivDbRowPtr folder = Folder("Strings");
  Db().SetBusyTimeout(200);
  other_.Hold("hold-read", 1500);
  EXPECT_NO_THROW(folder.As<VekDbTree>()->Rename("Bowed Strings"));
  EXPECT_NO_THROW(Folder("Winds"));
  EXPECT_EQ(other_.EndHold(), 0);
  EXPECT_EQ(StoredName(folder->GetId()), "Bowed Strings");
}

INSTANTIATE_TEST_SUITE_P(, LibraryWriters, OtherInstance::Forms(), OtherInstance::FormName);

}  // namespace
