#pragma once
// The toolkit's seam to the operating system. The Windows build implements it with Win32
// (kiv_platform_win32.cpp); the native build with the smallest stand-ins that let the portable
// code and its tests run (kiv_platform_posix.cpp).

#include "kiv/core/kiv_interaction.h"

// Writes a text to the debugger output (stderr in the native build).
void kiv_platform_debug_output(const char* text);

// The real modal message box (the native build logs it and answers No, Cancel or Ok).
KivAnswer kiv_platform_message_box(KivWindowHandle owner, const char* text, const char* caption,
                                   KivBoxIcon icon, KivBoxButtons buttons);

// The real popup menu (TrackPopupMenu with the right button, returning the command); the native
// build has none and answers 0.
int kiv_platform_popup_menu(KivWindowHandle owner, void* menu, int screen_x, int screen_y);

// The real drag loop (DoDragDrop); the native build has none and fails.
KivDragLoopResult kiv_platform_drag_loop(void* data_object, void* drop_source,
                                         unsigned long allowed_effects, unsigned long* effect);

// Asks the calling thread's message loop to end with an exit code. The native build has no loop:
// it remembers the request, which kiv_platform_take_quit_request hands out once.
void kiv_post_quit(int exit_code);
bool kiv_platform_take_quit_request(int* exit_code);

void kiv_sleep(unsigned milliseconds);

// Whether Shift and Control are both held down now (the calling thread's keyboard state); false
// where there is no keyboard (the native build).
bool kiv_shift_and_control_down();

// Puts the process back to the normal priority class (nothing in the native build).
void kiv_set_normal_priority_class();

// A re-entrant lock (a Windows critical section).
struct KivCriticalSection;
KivCriticalSection* kiv_critical_section_new();
void kiv_critical_section_delete(KivCriticalSection* section);
void kiv_critical_section_enter(KivCriticalSection* section);
void kiv_critical_section_leave(KivCriticalSection* section);
