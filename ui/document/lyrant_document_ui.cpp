/*
 * Supplies the instrument's panel, sizes and page switch to the general document UI, which owns
 * the player made here and may not have one yet.
 */
#include "ui/document/lyrant_document_ui.h"

#include "ui/panel/lyrant_player.h"
#include "ui/sprites/lyrant_sprite_table.h"
#include "ui/toolbar/prepatched_toolbar_layout.h"

KivSize LyrantDocumentUi::GetPanelSize() {
  return KivSize(kLyrantPanelWidth, kLyrantPanelHeight);
}

int LyrantDocumentUi::GetToolbarHeight() { return kToolbarHeight; }

bool LyrantDocumentUi::SwitchView() {
  return GetPlayer() && GetPlayer()->SwitchPanels();
}

DocumentPlayer* LyrantDocumentUi::CreatePlayer() { return new LyrantPlayer(); }
