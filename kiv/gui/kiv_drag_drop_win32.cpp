/*
 * Runs a drag by handing the provider to the interaction hook as both data object and drop source,
 * then translates the loop's result and the drop effect into a KivDragResult.
 */
#include "kiv/gui/kiv_drag_drop.h"

#include "kiv/gui/kiv_active_rect.h"
#include "kiv/core/kiv_interaction.h"
#include "kiv/gui/kiv_provider_data_object.h"

KivDragResult kiv_do_drag_drop(KivActiveRect* rect, KivDataObject* data, void*) {
  // The cast also gives null for null data, so both cases end as a failed drag.
  auto* provider = dynamic_cast<KivProviderDataObject*>(data);
  if (!rect || !provider) return kiv_drag_failed;
  if (KivActiveRect* captured = rect->GetCapturedRect()) captured->ReleaseMouse();
  DWORD effect = DROPEFFECT_NONE;
  // The loop holds its own references; the caller's keeps the provider alive until it returns.
  const KivDragLoopResult result = kiv_interaction().RunDragLoop(
      static_cast<IDataObject*>(provider), static_cast<IDropSource*>(provider),
      DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  switch (result) {
    case KivDragLoopResult::Dropped:
      // The effect must equal one flag exactly; a drop reporting none or a combination counts as
      // another effect.
      if (effect == DROPEFFECT_COPY) return kiv_drag_copied;
      if (effect == DROPEFFECT_MOVE) return kiv_drag_moved;
      return kiv_drag_other_effect;
    case KivDragLoopResult::Cancelled:
      return kiv_drag_cancelled;
    default:
      return kiv_drag_failed;
  }
}
