#pragma once
// The instrument's document UI: the instrument's panel as its player, with its two pages as the
// alternate view (Tab switches them), and the sizes hosts compute their editor size from.

#include "kiv/gui/kiv_rectangle.h"
#include "ui/document/prepatched_document_ui.h"

class LyrantDocumentUi : public PrepatchedDocumentUi {
 public:
  static KivSize GetPanelSize();
  static int GetToolbarHeight();

  bool HasAlternateView() override { return true; }
  bool SwitchView() override;

 protected:
  DocumentPlayer* CreatePlayer() override;
};
