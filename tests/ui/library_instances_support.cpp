/*
 * Plays a chord on a headless instance to measure its loudness, and carries out one named action
 * on a library file as a second instance would. An action opens its own connection, switches it to
 * the write-ahead journal and picks the work by name and argument count. The hold actions create a
 * mark file first and sleep afterwards, so a waiting test knows when the hold has begun.
 */
#include "tests/ui/library_instances_support.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "library/vek_db_user_config.h"
#include "ui/browser/vek_library_delete.h"

// Both channels count towards the peak. One NaN or infinite sample makes the result 0, so a broken
// render counts as silence in InstanceRun::Plays().
float play_chord(LyrantHeadlessVek& vek) {
  std::vector<float> left, right;
  vek.PostMidi(0, 0x90, 48, 100);
  vek.PostMidi(0, 0x90, 60, 100);
  vek.RenderFrames(8192, left, right);
  vek.PostMidi(0, 0x80, 48, 0);
  vek.PostMidi(0, 0x80, 60, 0);
  float peak = 0;
  for (const std::vector<float>* channel : {&left, &right}) {
    for (float sample : *channel) {
      if (!std::isfinite(sample)) return 0;
      peak = std::max(peak, std::fabs(sample));
    }
  }
  return peak;
}

InstanceRun start_and_play(LyrantHeadlessVek& vek) {
  InstanceRun run;
  run.started = vek.StartInstrument();
  if (run.started) run.peak = play_chord(vek);
  return run;
}

namespace {

void Sleep(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Mark(const std::string& path) { std::ofstream(path) << "held\n"; }

// Reads args[0] unchecked, so the caller must pass at least one argument. A known action with the
// wrong number of arguments also ends in 2.
int LibraryAction(VekDb& db, const std::vector<std::string>& args) {
  const std::string& action = args[0];
  if (action == "delete-node" && args.size() == 2) {
    KivDbRowPtr node = db.Tree().GetById(std::atoi(args[1].c_str()));
    if (!node) throw std::runtime_error("no such node");
    vek_delete_rows_recursively(db, {node});
    return 0;
  }
  if (action == "rename-node" && args.size() == 3) {
    KivDbRowPtr node = db.Tree().GetById(std::atoi(args[1].c_str()));
    if (!node) throw std::runtime_error("no such node");
    node.As<VekDbTree>()->Rename(args[2]);
    return 0;
  }
  if (action == "hold-write" && args.size() == 3) {
    KivDbTransaction unit(db);
    db.Tree().GetRoot().As<VekDbTree>()->SetExpanded(true);
    // Marked after the write, so the unit already has its change pending when the waiter goes on.
    Mark(args[2]);
    Sleep(std::atoi(args[1].c_str()));
    unit.Commit();
    return 0;
  }
  if (action == "hold-open" && args.size() == 3) {
    Mark(args[2]);
    Sleep(std::atoi(args[1].c_str()));
    return 0;
  }
  if (action == "store-and-crash" && args.size() == 2) {
    db.UserConfigs().SetLastPresetText(args[1]);
    std::fflush(stdout);
    // Skips destructors, so db is never closed, and ends whichever process runs it, a test's own
    // included.
    std::_Exit(0);  // the journal's files stay, as after a crash
  }
  if (action == "hold-read" && args.size() == 3) {
    struct Hold : KivDbCallback {
      int milliseconds = 0;
      std::string mark;
      // Sleeping inside the row callback keeps the query in progress for the whole hold.
      bool OnRow(int, const char* const*, const char* const*) override {
        Mark(mark);
        Sleep(milliseconds);
        return false;
      }
    } hold;
    hold.milliseconds = std::atoi(args[1].c_str());
    hold.mark = args[2];
    db.Query("SELECT id FROM Arbre;", {}, hold);
    return 0;
  }
  return 2;
}

}  // namespace

int run_library_action(const std::string& path, const std::vector<std::string>& args) {
  try {
    VekDb db(path);
    db.UseWriteAheadJournal();
    return args.empty() ? 2 : LibraryAction(db, args);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
}
