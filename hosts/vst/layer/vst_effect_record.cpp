#include "hosts/vst/layer/vst_effect_record.h"

#include <atomic>

namespace {
// A record with the link that keeps it reachable once retired (the record comes first, so the
// slot and its record share an address).
struct RecordSlot {
  AEffect record;
  RecordSlot* next_retired;
};

std::atomic<RecordSlot*> g_retired{nullptr};

// When the library unloads no code of ours can answer a record any more: the retired ones go.
struct RetiredRecordsAtUnload {
  ~RetiredRecordsAtUnload() {
    RecordSlot* slot = g_retired.exchange(nullptr);
    while (slot) {
      RecordSlot* next = slot->next_retired;
      delete slot;
      slot = next;
    }
  }
} g_free_at_unload;
}  // namespace

AEffect* vst_acquire_effect_record() {
  RecordSlot* slot = new RecordSlot{};
  slot->record.magic = kEffectMagic;
  return &slot->record;
}

void vst_retire_effect_record(AEffect* record) {
  if (!record) return;
  vst_set_record_object(record, nullptr);
  RecordSlot* slot = reinterpret_cast<RecordSlot*>(record);
  RecordSlot* head = g_retired.load(std::memory_order_relaxed);
  do {
    slot->next_retired = head;
  } while (!g_retired.compare_exchange_weak(head, slot, std::memory_order_release,
                                            std::memory_order_relaxed));
}

void* vst_record_object(const AEffect* record) {
  return __atomic_load_n(&record->object, __ATOMIC_ACQUIRE);
}

void vst_set_record_object(AEffect* record, void* object) {
  __atomic_store_n(&record->object, object, __ATOMIC_RELEASE);
}
