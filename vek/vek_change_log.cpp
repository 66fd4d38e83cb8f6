/*
 * Stamps each noted change with the next count, so a reader holding an earlier count can collect
 * what came later.
 */
#include "vek/vek_change_log.h"

void VekChangeLog::Add(const VekParameterKey& key) {
  if (index_.count(key)) return;
  entries_.emplace_back();
  entries_.back().key = key;
  // This pointer stays valid as more keys come: a deque growing at its end does not move its
  // elements.
  index_[key] = &entries_.back();
}

bool VekChangeLog::Note(const VekParameterKey& key, int position) {
  const auto found = index_.find(key);
  if (found == index_.end()) return false;
  Entry& entry = *found->second;
  entry.position.store(position, std::memory_order_relaxed);
  // The position goes first: whoever reads the count reads the position made with it.
  entry.at.store(count_.fetch_add(1) + 1, std::memory_order_release);
  return true;
}

// Appends without clearing the list; for count 5, an entry stamped 5 is left out and 6 is taken.
void VekChangeLog::ChangesAfter(uint64_t count, std::vector<VekQueuedChange>* changes) const {
  ForEachChangedIn(count, std::numeric_limits<uint64_t>::max(),
                   [changes](const VekParameterKey& key, int position) {
                     changes->push_back(VekQueuedChange{key, position});
                   });
}
