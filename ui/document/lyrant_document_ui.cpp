#include "ui/document/lyrant_document_ui.h"

#include "ui/document/lyrant_page_view.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace {
constexpr int kToolbarHeight = 29;
}  // namespace

KivSize LyrantDocumentUi::GetPanelSize() {
  return KivSize(kLyrantPanelWidth, kLyrantPanelHeight);
}

int LyrantDocumentUi::GetToolbarHeight() { return kToolbarHeight; }

bool LyrantDocumentUi::SwitchView() {
  return GetPlayer() && GetPlayer()->SwitchPanels();
}

DocumentPlayer* LyrantDocumentUi::CreatePlayer() { return new LyrantPageView(); }
