#pragma once
// Several instances of the application working on the one library of the current identity at
// once, each on a thread of its own as a host's instances or separate hosts would: starting (and
// starting again), playing, saving over their own preset, saving new presets, renaming,
// deleting and importing in a folder they share, and reading it as a browser does. The test of
// several instances runs it here and in other processes at the same time (the helper program's
// "stress"); run for a minute it is the stress of the instances.

#include <map>
#include <string>
#include <vector>

struct LibraryStressOptions {
  int seconds = 8;
  int instances = 3;
  // Operations each instance does at least, however long they take.
  int min_operations = 60;
  unsigned seed = 1;
  // Names what this run's instances store, unique among the runs on the library.
  std::string name = "A";
};

struct LibraryStressReport {
  // Per operation: how often it was done, and how often the library refused it in a way the
  // user is told of (another instance deleted the row, or kept the library busy past the time
  // allowed, which the message says).
  std::map<std::string, int> done;
  std::map<std::string, int> refused;
  // Starts of an instance that then played, and that did not.
  int played = 0;
  int silent = 0;
  // Everything else: an operation that failed otherwise, a write that was lost, a box that no
  // refusal explains, a damaged library.
  std::vector<std::string> surprises;

  std::string Summary() const;
};

// Runs the instances until the time is up, then checks what each stored.
LibraryStressReport run_library_stress(const LibraryStressOptions& options);
