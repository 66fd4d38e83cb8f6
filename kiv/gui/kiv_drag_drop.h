#pragma once
// Runs a drag of this program's data (Windows build). The drag loop goes through the interaction
// hook, so tests can play the drop side.

class KivActiveRect;
class KivDataObject;

// How a drag ended.
enum KivDragResult {
  kiv_drag_copied = 0,
  kiv_drag_moved = 1,
  kiv_drag_cancelled = 2,
  kiv_drag_failed = 3,  // also: no rect, or data that is not a provider
  kiv_drag_other_effect = 4,
};

// Drags the provider's data from the rect, offering copy and move; a mouse capture of the rect's
// window is released first. The third argument is not used.
KivDragResult kiv_do_drag_drop(KivActiveRect* rect, KivDataObject* data, void* unused);

// The keys and buttons (MK_CONTROL, MK_SHIFT, MK_LBUTTON, ...) of the drag a drop target of this
// thread is being offered, as the drag loop reported them; a target asks during its drop checks.
unsigned long kiv_drop_key_state();

// The number of the drag a drop target of this thread is being offered: each drag that enters a
// window of the thread takes the next one, so a target may keep what it read of a drag's data
// for as long as the same drag goes on.
unsigned long kiv_drop_drag_number();
