/*
 * Passes the panel's new size to its children before the base class handles it.
 */
#include "ui/window/vek_synth_panel.h"

bool VekSynthPanel::OnSize(int kind) {
  for (int32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->Resize(GetSize(), false);
  return KivActiveRect::OnSize(kind);
}
