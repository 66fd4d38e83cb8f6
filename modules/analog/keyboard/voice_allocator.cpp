/*
 * Holds the voice entries from which an allocator takes a voice, and picks one by age or by note.
 * The last-note manager threads its entries on a linked list that Touch reorders and Pick walks
 * from the oldest end; the note-priority managers scan the array and need no links. Pick changes
 * nothing: the caller gives the entry its note and then calls Touch.
 */
#include "modules/analog/keyboard/voice_allocator.h"

#include <algorithm>

void VoiceAgeManagerBase::Configure(int count, int capacity) {
  capacity_ = std::clamp(capacity, 0, kMaxVoices);
  count_ = 0;
  for (int i = 0; i < kMaxVoices; ++i) entries_[i] = VoiceEntry{i, -1, false, nullptr, nullptr};
  // A refused count leaves count_ at the 0 set above.
  Reset(count);
}

bool VoiceAgeManagerBase::Reset(int count) {
  if (count < 1 || count > capacity_) return false;
  count_ = count;
  for (int i = 0; i < count; ++i) entries_[i] = VoiceEntry{i, -1, false, nullptr, nullptr};
  return true;
}

void VoiceAgeManagerBase::ReleaseAll() {
  for (int i = 0; i < count_; ++i) entries_[i].active = false;
}

void OptimalVoiceAgeManager::Configure(int count, int capacity) {
  VoiceAgeManagerBase::Configure(count, capacity);
  oldest_ = newest_ = nullptr;
  // Reset is not virtual, so the base's Configure ran only its own Reset, without links; this call
  // builds the list.
  Reset(count);
}

bool OptimalVoiceAgeManager::Reset(int count) {
  if (!VoiceAgeManagerBase::Reset(count)) return false;
  // Entry 0 is the oldest, entry count - 1 the newest.
  for (int i = 0; i < count; ++i) {
    entries_[i].older = i > 0 ? &entries_[i - 1] : nullptr;
    entries_[i].newer = i + 1 < count ? &entries_[i + 1] : nullptr;
  }
  oldest_ = &entries_[0];
  newest_ = &entries_[count - 1];
  return true;
}

void OptimalVoiceAgeManager::Unlink(VoiceEntry* entry) {
  // A missing neighbour means that the entry was an end of the list, so the end moves instead.
  if (entry->older) entry->older->newer = entry->newer;
  else oldest_ = entry->newer;
  if (entry->newer) entry->newer->older = entry->older;
  else newest_ = entry->older;
  entry->older = entry->newer = nullptr;
}

void OptimalVoiceAgeManager::Touch(VoiceEntry* entry) {
  entry->active = true;
  if (entry != newest_) {
    Unlink(entry);
    entry->older = newest_;
    if (newest_) newest_->newer = entry;
    else oldest_ = entry;
    newest_ = entry;
  }
  // A note gets a second entry through NoteOnKeepVoice: with note 60 on voice 0, a call that
  // avoids voice 0 may pick voice 1, and voice 0 then becomes free with note -1.
  for (VoiceEntry* older = entry->older; older; older = older->older) {
    if (older->note == entry->note) {
      older->note = -1;
      older->active = false;
    }
  }
}

VoiceEntry* OptimalVoiceAgeManager::Pick(int avoid) {
  for (VoiceEntry* entry = oldest_; entry; entry = entry->newer) {
    if (!entry->active && entry->voice != avoid) return entry;
  }
  if (oldest_ && oldest_->voice == avoid && oldest_->newer) return oldest_->newer;
  return oldest_;
}

namespace {

// The entry a scan prefers by `better` (strictly better replaces, so ties keep the earliest),
// among free entries first, then among all; `avoid` only when nothing else is left.
template <class Better>
VoiceEntry* PickByNote(VoiceEntry* entries, int count, int avoid, Better better) {
  for (const bool free_only : {true, false}) {
    VoiceEntry* chosen = nullptr;
    for (int i = 0; i < count; ++i) {
      VoiceEntry* entry = &entries[i];
      if ((free_only && entry->active) || entry->voice == avoid) continue;
      if (!chosen || better(*entry, *chosen)) chosen = entry;
    }
    if (chosen) return chosen;
  }
  // With entries in use, this is reached only when the single one is `avoid`.
  return count > 0 ? &entries[0] : nullptr;
}

}  // namespace

VoiceEntry* LowNotePriorityVoiceAgeManager::Pick(int avoid) {
  return PickByNote(entries_, count_, avoid,
                    [](const VoiceEntry& a, const VoiceEntry& b) { return a.note > b.note; });
}

VoiceEntry* HighNotePriorityVoiceAgeManager::Pick(int avoid) {
  return PickByNote(entries_, count_, avoid,
                    [](const VoiceEntry& a, const VoiceEntry& b) { return a.note < b.note; });
}
