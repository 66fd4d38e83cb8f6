#pragma once
// The process hooks of the toolkit's drawing (Windows build), called by the plug-in's load and
// unload entry: the two toolkit fonts, "Courier New" bold 12 pixels, upright and turned by 90
// degrees for vertical text, and the native controls' font (kiv_control_font).

// Makes the fonts once; true when all exist.
bool kiv_create_fonts();
// kiv_create_fonts' result.
bool kiv_graphics_init();
// Deletes the fonts at unload; true.
bool kiv_graphics_term();
