#pragma once
// What the effect shell asks of its editor, so that the shell stays portable: the Windows build
// gives every effect the editor in the host's window; the native build gives none.

class AEffEditor;
class VekAudioEffect;
class VekVst;

// Makes the effect's editor, which registers itself with the effect (nothing natively).
void vek_attach_editor(VekAudioEffect* effect);
// Hands the editor the application the effect started, or takes it back (null): the editor's
// window closes first. Nothing for a null editor.
void vek_editor_set_application(AEffEditor* editor, VekVst* application);
