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

// The real modal dialog (DialogBoxParamA); the native build has none and
// answers -1.
intptr_t kiv_platform_modal_dialog(const KivModalDialogRequest& request);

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
// Raises the process to the high priority class (nothing in the native build).
void kiv_set_high_priority_class();

// --- Threads -----------------------------------------------------------------------------------

// A thread of the process as the platform knows it (a Windows thread handle; a POSIX thread).
struct KivThreadHandle;
// What a new thread runs; its result is the thread's exit code.
using KivThreadEntry = unsigned (*)(void* argument);
// The scheduling levels the toolkit asks for.
enum class KivThreadLevel { kLowest, kBelowNormal, kNormal, kTimeCritical };

// Starts a thread running entry(argument); null when it could not be started. Its id goes to
// *id before it runs.
KivThreadHandle* kiv_thread_begin(KivThreadEntry entry, void* argument, unsigned long* id);
// A handle of the calling thread that outlives the call (closing it does not end the thread).
KivThreadHandle* kiv_thread_duplicate_current(unsigned long* id);
unsigned long kiv_thread_current_id();
// False when the level could not be set (the native build has one level and answers true).
bool kiv_thread_set_level(KivThreadHandle* thread, KivThreadLevel level);
// The level the thread runs at (kNormal in the native build).
KivThreadLevel kiv_thread_get_level(KivThreadHandle* thread);
// Gives the handle back; the thread runs on.
void kiv_thread_close(KivThreadHandle* thread);
// Ends the calling thread with the exit code, at once.
[[noreturn]] void kiv_thread_end(unsigned exit_code);

// A re-entrant lock (a Windows critical section).
struct KivCriticalSection;
KivCriticalSection* kiv_critical_section_new();
void kiv_critical_section_delete(KivCriticalSection* section);
void kiv_critical_section_enter(KivCriticalSection* section);
void kiv_critical_section_leave(KivCriticalSection* section);
// Enters the section unless another thread holds it; whether it entered.
bool kiv_critical_section_try_enter(KivCriticalSection* section);

// A wake-up call between threads: one thread waits for it, any thread signals it. Signalling
// never blocks and never allocates, so the audio thread may wake a worker; signals made while
// nobody waits wake the next wait (several count as one).
struct KivWakeEvent;
KivWakeEvent* kiv_wake_event_new();
void kiv_wake_event_delete(KivWakeEvent* event);
void kiv_wake_event_signal(KivWakeEvent* event);
// Waits until signalled or until the milliseconds passed; true when signalled.
bool kiv_wake_event_wait(KivWakeEvent* event, unsigned milliseconds);
