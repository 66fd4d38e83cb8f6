// The instrument's editor window in the plug-in (Windows build).

#include "hosts/vst/editor/prepatched_window_vst.h"
#include "hosts/vst/lyrant_audio_effect.h"
#include "library/vek_import.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/sprites/lyrant_sprites.h"
#include "ui/toolbar/prepatched_toolbar.h"

using LyrantWindowVst =
    PrepatchedWindowVst<LyrantDocumentUi, LyrantSprites, PrepatchedPluginToolbar, VekImport>;

// Returns null when memory runs out, be it for the window itself or inside its constructor; other
// exceptions pass through to the caller.
VekWindowVst* LyrantAudioEffect::CreateEditorWindow(VekVst* application) {
  try {
    return new LyrantWindowVst(this, application);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Needs no window, so the size can be asked before one is created.
KivSize LyrantAudioEffect::GetEditorSize() { return VekWindow::DefaultEditorSize(); }
