#pragma once
// The program's main window: the instrument's document UI, sprites, toolbar and importer.
// Windows build.

#include "hosts/standalone/prepatched_window_standalone.h"
#include "library/vek_import.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/sprites/lyrant_sprites.h"
#include "ui/toolbar/prepatched_toolbar.h"

using LyrantWindowStandalone =
    PrepatchedWindowStandalone<LyrantDocumentUi, LyrantSprites, PrepatchedToolbar, VekImport>;
