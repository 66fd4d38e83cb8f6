#pragma once
// The changes made to a parameter set's parameters, counted as they come, for the saved state: a
// state written from what the synth held at the last suspension also carries what was changed
// since (VekParameterSet::GetChangesQueuedAfter). Each parameter keeps its latest position and
// the count at which it was made.
//
// Threads. The keys are added while the document registers its parameters, before any change;
// afterwards changes are noted from any thread (a host's, the panel's, the audio thread's linked
// controllers) and read from any other, without locks, waits or allocation.

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <vector>

#include "vek/vek_parameter_set.h"

class VekChangeLog {
 public:
  // A key already added stays as it is.
  void Add(const VekParameterKey& key);
  // The parameter changed to the position; false for a key not added.
  bool Note(const VekParameterKey& key, int position);
  // How many changes were noted so far.
  uint64_t Count() const { return count_.load(); }
  // visit(key, position) for each parameter whose latest change was counted after `after` and up
  // to `upto`.
  template <typename Visit>
  void ForEachChangedIn(uint64_t after, uint64_t upto, Visit&& visit) const;
  // The latest change of each parameter changed after the count.
  void ChangesAfter(uint64_t count, std::vector<VekQueuedChange>* changes) const;

 private:
  struct Entry {
    VekParameterKey key;
    std::atomic<int> position{0};
    std::atomic<uint64_t> at{0};
  };

  std::deque<Entry> entries_;
  std::map<VekParameterKey, Entry*> index_;
  std::atomic<uint64_t> count_{0};
};

template <typename Visit>
void VekChangeLog::ForEachChangedIn(uint64_t after, uint64_t upto, Visit&& visit) const {
  for (const Entry& entry : entries_) {
    const uint64_t at = entry.at.load(std::memory_order_acquire);
    if (at <= after || at > upto) continue;
    visit(entry.key, entry.position.load(std::memory_order_relaxed));
  }
}
