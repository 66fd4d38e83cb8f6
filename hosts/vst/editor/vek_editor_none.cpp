// The native build's effect has no editor: there is no window system to show it in.

#include "hosts/vst/editor/vek_editor_factory.h"

void vek_attach_editor(VekAudioEffect*) {}

void vek_editor_set_application(AEffEditor*, VekVst*) {}
