#pragma once
// Effect records for the whole process. A host may keep an effect's record after effClose and
// call it again (a host bug, but the process must survive it), so a record is never freed: when
// its effect goes, the record is retired with no object behind it, and its functions, still
// ours, answer 0. A record is about 200 bytes; the library keeps one per effect it ever made
// until it is unloaded.

#include "hosts/vst/layer/vst_abi.h"

// A zeroed record with the magic set (throws std::bad_alloc when memory is out).
AEffect* vst_acquire_effect_record();
// Detaches the record from its object for good; the record stays valid and answers nothing.
void vst_retire_effect_record(AEffect* record);

// The object behind a record, read and written atomically (the host may call on any thread).
void* vst_record_object(const AEffect* record);
void vst_set_record_object(AEffect* record, void* object);
