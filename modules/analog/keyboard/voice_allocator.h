#pragma once
// Which voice plays a note. An allocator maps notes to voice entries and asks its age manager
// for an entry when a note has none: a free voice if there is one, else a voice to steal. Three
// rules: last-note priority (OptimalVoiceAgeManager: the oldest free voice, else the oldest
// voice), low-note priority (LowNotePriorityVoiceAgeManager: steals the highest note) and
// high-note priority (HighNotePriorityVoiceAgeManager: steals the lowest note).
//
// Everything is sized at construction for at most kMaxVoices voices; nothing allocates.

constexpr int kMaxVoices = 32;

struct VoiceEntry {
  int voice;     // fixed: the entry's index
  int note;      // the note it holds or held last; -1 when never used
  bool active;   // sounding, between note-on and note-off
  VoiceEntry* older;  // age list links (last-note priority only)
  VoiceEntry* newer;
};

class VoiceAllocator {
 public:
  virtual ~VoiceAllocator() = default;
  // The note's voice (a new one when it holds none); -1 when there are no voices.
  virtual int NoteOn(int note) = 0;
  // As NoteOn, but a note holding `voice`, or none, gets a voice other than `voice`.
  virtual int NoteOnKeepVoice(int note, int voice) = 0;
  // The voice becomes free and keeps its note; -1 when the note holds none.
  virtual int NoteOff(int note) = 0;
  virtual void ReleaseAll() = 0;
  // Forgets every note and uses voices 0..voices-1; a count outside 1..capacity is ignored.
  virtual void Reset(int voices) = 0;
  virtual int GetVoice(int note) const = 0;
  virtual bool IsNoteOn(int note) const = 0;
};

// The entries common to the age managers: `count` of them in use, of room for `capacity`.
class VoiceAgeManagerBase {
 public:
  // A count outside 1..capacity leaves the manager without entries.
  VoiceAgeManagerBase(int count, int capacity) { Configure(count, capacity); }
  VoiceAgeManagerBase() : VoiceAgeManagerBase(0, 0) {}
  void Configure(int count, int capacity);
  // False (nothing changes) for a count outside 1..capacity.
  bool Reset(int count);
  void ReleaseAll();
  int GetCount() const { return count_; }

 protected:
  VoiceEntry entries_[kMaxVoices];
  int count_ = 0;
  int capacity_ = 0;
};

class OptimalVoiceAgeManager : public VoiceAgeManagerBase {
 public:
  OptimalVoiceAgeManager(int count, int capacity) { Configure(count, capacity); }
  OptimalVoiceAgeManager() = default;
  void Configure(int count, int capacity);
  bool Reset(int count);
  // Active and newest; older entries holding the same note lose it.
  void Touch(VoiceEntry* entry);
  // The oldest free entry whose voice is not `avoid`; when all are busy the oldest (the second
  // oldest when the oldest is `avoid`). Null without entries.
  VoiceEntry* Pick(int avoid);

 private:
  void Unlink(VoiceEntry* entry);
  VoiceEntry* oldest_ = nullptr;
  VoiceEntry* newest_ = nullptr;
};

class LowNotePriorityVoiceAgeManager : public VoiceAgeManagerBase {
 public:
  using VoiceAgeManagerBase::VoiceAgeManagerBase;
  void Touch(VoiceEntry* entry) { entry->active = true; }
  // The free entry with the highest note (never-used entries last), else the busy entry with
  // the highest note; the earliest on ties; `avoid` only when nothing else is left.
  VoiceEntry* Pick(int avoid);
};

class HighNotePriorityVoiceAgeManager : public LowNotePriorityVoiceAgeManager {
 public:
  using LowNotePriorityVoiceAgeManager::LowNotePriorityVoiceAgeManager;
  // The free entry with the lowest note (never-used entries first), else the busy entry with
  // the lowest note; the earliest on ties; `avoid` only when nothing else is left.
  VoiceEntry* Pick(int avoid);
};

template <class AgeManager>
class t_VoiceAllocator : public VoiceAllocator {
 public:
  t_VoiceAllocator(int count, int capacity) : manager_(count, capacity) {}
  t_VoiceAllocator() = default;
  // As the constructor, for an allocator embedded in a record.
  void Configure(int count, int capacity) {
    manager_.Configure(count, capacity);
    for (VoiceEntry*& entry : table_) entry = nullptr;
  }

  int NoteOn(int note) override { return Assign(note, -1, false); }
  int NoteOnKeepVoice(int note, int voice) override { return Assign(note, voice, true); }

  int NoteOff(int note) override {
    VoiceEntry* entry = Lookup(note);
    if (!entry) return -1;
    entry->active = false;
    return entry->voice;
  }

  void ReleaseAll() override { manager_.ReleaseAll(); }

  void Reset(int voices) override {
    if (!manager_.Reset(voices)) return;
    for (VoiceEntry*& entry : table_) entry = nullptr;
  }

  int GetVoice(int note) const override {
    const VoiceEntry* entry = Lookup(note);
    return entry ? entry->voice : -1;
  }

  bool IsNoteOn(int note) const override {
    const VoiceEntry* entry = Lookup(note);
    return entry && entry->active;
  }

  const AgeManager& GetManager() const { return manager_; }

 private:
  VoiceEntry* Lookup(int note) const { return note >= 0 && note < 128 ? table_[note] : nullptr; }

  int Assign(int note, int avoid, bool keep_voice) {
    if (note < 0 || note >= 128) return -1;
    VoiceEntry* entry = table_[note];
    if (!entry || (keep_voice && entry->voice == avoid)) {
      entry = manager_.Pick(avoid);
      if (!entry) return -1;
      for (VoiceEntry*& slot : table_) {
        if (slot == entry) slot = nullptr;
      }
      entry->note = note;
      table_[note] = entry;
    }
    manager_.Touch(entry);
    return entry->voice;
  }

  VoiceEntry* table_[128] = {};
  AgeManager manager_;
};

using OptimalVoiceAllocator = t_VoiceAllocator<OptimalVoiceAgeManager>;
using LowNoteVoiceAllocator = t_VoiceAllocator<LowNotePriorityVoiceAgeManager>;
using HighNoteVoiceAllocator = t_VoiceAllocator<HighNotePriorityVoiceAgeManager>;
