/*
 * Carries the toolkit's message boxes, menus, modal dialogs, drag loop, quit requests, threads and
 * locks over to Win32. System result codes become the toolkit's own enums, with unlisted codes
 * falling into a default answer. A thread handle is the system HANDLE under another pointer type,
 * while critical sections and wake events are small heap records that their delete functions
 * release. A new thread receives its entry and argument through a heap record that it frees
 * itself.
 */
#include <windows.h>
#include <ole2.h>

#include <process.h>

#include <new>

#include "kiv/platform/kiv_platform.h"

void kiv_platform_debug_output(const char* text) { OutputDebugStringA(text); }

KivAnswer kiv_platform_message_box(KivWindowHandle owner, const char* text, const char* caption,
                                   KivBoxIcon icon, KivBoxButtons buttons) {
  // Icon and buttons occupy separate bits of the style, so they can be combined with OR: Warning
  // with YesNo gives 0x30 | 0x04 = 0x34.
  UINT style = 0;
  switch (icon) {
    case KivBoxIcon::Error: style |= MB_ICONERROR; break;
    case KivBoxIcon::Warning: style |= MB_ICONWARNING; break;
    case KivBoxIcon::Question: style |= MB_ICONQUESTION; break;
    case KivBoxIcon::Information: style |= MB_ICONINFORMATION; break;
  }
  switch (buttons) {
    case KivBoxButtons::Ok: style |= MB_OK; break;
    case KivBoxButtons::YesNo: style |= MB_YESNO; break;
    case KivBoxButtons::YesNoCancel: style |= MB_YESNOCANCEL; break;
  }
  // A box that could not be shown returns 0 and so reads as Cancel, even where no Cancel button
  // was asked for.
  switch (MessageBoxA(static_cast<HWND>(owner), text, caption, style)) {
    case IDYES: return KivAnswer::Yes;
    case IDNO: return KivAnswer::No;
    case IDOK: return KivAnswer::Ok;
    default: return KivAnswer::Cancel;
  }
}

int kiv_platform_popup_menu(KivWindowHandle owner, void* menu, int screen_x, int screen_y) {
  // TPM_RETURNCMD makes the call return the chosen item's id instead of sending the owner a
  // command message; 0 means that nothing was chosen or the menu failed.
  return TrackPopupMenu(static_cast<HMENU>(menu), TPM_RIGHTBUTTON | TPM_RETURNCMD, screen_x,
                        screen_y, 0, static_cast<HWND>(owner), nullptr);
}

intptr_t kiv_platform_modal_dialog(const KivModalDialogRequest& request) {
  // Blocks in its own message loop until the dialog procedure calls EndDialog, whose value is
  // returned. The model reaches the procedure as the lParam of WM_INITDIALOG and must stay alive
  // until then.
  return DialogBoxParamA(static_cast<HINSTANCE>(request.module), request.template_name,
                         static_cast<HWND>(request.owner),
                         reinterpret_cast<DLGPROC>(request.procedure),
                         reinterpret_cast<LPARAM>(request.model));
}

KivDragLoopResult kiv_platform_drag_loop(void* data_object, void* drop_source,
                                         unsigned long allowed_effects, unsigned long* effect) {
  DWORD chosen = DROPEFFECT_NONE;
  // Runs until the drop or the cancellation, and needs OLE initialized on this thread. The effect
  // is written in every outcome and stays DROPEFFECT_NONE unless the call changes it.
  const HRESULT result = DoDragDrop(static_cast<IDataObject*>(data_object),
                                    static_cast<IDropSource*>(drop_source), allowed_effects,
                                    &chosen);
  if (effect) *effect = chosen;
  if (result == DRAGDROP_S_DROP) return KivDragLoopResult::Dropped;
  if (result == DRAGDROP_S_CANCEL) return KivDragLoopResult::Cancelled;
  return KivDragLoopResult::Failed;
}

void kiv_post_quit(int exit_code) { PostQuitMessage(exit_code); }

bool kiv_platform_take_quit_request(int* exit_code) {
  MSG message;
  // The filter lets just WM_QUIT through, so other waiting messages stay queued. Removing it means
  // that the calling thread's loop will not see this request again.
  if (!PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  if (exit_code) *exit_code = static_cast<int>(message.wParam);
  return true;
}

void kiv_sleep(unsigned milliseconds) { Sleep(milliseconds); }

bool kiv_shift_and_control_down() {
  // The high bit means the key is down; the low bit is merely its toggle state. GetKeyState
  // follows the messages this thread has taken from its queue, not the keyboard at this instant.
  return (GetKeyState(VK_SHIFT) & 0x8000) != 0 && (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

void kiv_set_normal_priority_class() { SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS); }

void kiv_set_high_priority_class() { SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS); }

// --- Threads: the handle is the thread's HANDLE itself ------------------------------------------

namespace {

// Packs two values into the single pointer a thread start can carry. Ownership passes to the new
// thread once it has been created.
struct ThreadStart {
  KivThreadEntry entry;
  void* argument;
};

unsigned __stdcall ThreadTrampoline(void* start_record) {
  // Copied and freed before the entry runs, because an entry that calls kiv_thread_end never
  // returns here and the record would leak.
  const ThreadStart start = *static_cast<ThreadStart*>(start_record);
  delete static_cast<ThreadStart*>(start_record);
  return start.entry(start.argument);
}

int LevelPriority(KivThreadLevel level) {
  switch (level) {
    case KivThreadLevel::kLowest: return THREAD_PRIORITY_LOWEST;
    case KivThreadLevel::kBelowNormal: return THREAD_PRIORITY_BELOW_NORMAL;
    case KivThreadLevel::kTimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
    case KivThreadLevel::kNormal: break;
  }
  return THREAD_PRIORITY_NORMAL;
}

}  // namespace

KivThreadHandle* kiv_thread_begin(KivThreadEntry entry, void* argument, unsigned long* id) {
  auto* start = new (std::nothrow) ThreadStart{entry, argument};
  if (!start) return nullptr;
  unsigned thread_id = 0;
  // _beginthreadex also sets up the C runtime's data for the thread, matching _endthreadex in
  // kiv_thread_end. It returns 0 on failure; no thread then took the record, so it is deleted
  // here.
  const uintptr_t handle = _beginthreadex(nullptr, 0, &ThreadTrampoline, start, 0, &thread_id);
  if (handle == 0) {
    delete start;
    return nullptr;
  }
  // The thread may already be running at this point, so its entry must not count on *id being
  // filled in; kiv_thread_current_id serves there.
  if (id) *id = thread_id;
  return reinterpret_cast<KivThreadHandle*>(handle);
}

KivThreadHandle* kiv_thread_duplicate_current(unsigned long* id) {
  HANDLE copy = nullptr;
  // GetCurrentThread gives a pseudo handle that means whichever thread uses it. The duplicate is a
  // real handle that other threads can use, and it must be closed with kiv_thread_close.
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &copy,
                       THREAD_ALL_ACCESS, FALSE, 0)) {
    return nullptr;
  }
  if (id) *id = GetCurrentThreadId();
  return reinterpret_cast<KivThreadHandle*>(copy);
}

unsigned long kiv_thread_current_id() { return GetCurrentThreadId(); }

bool kiv_thread_set_level(KivThreadHandle* thread, KivThreadLevel level) {
  return thread && SetThreadPriority(reinterpret_cast<HANDLE>(thread), LevelPriority(level));
}

KivThreadLevel kiv_thread_get_level(KivThreadHandle* thread) {
  // Priorities without a level of their own, such as THREAD_PRIORITY_HIGHEST, read as kNormal, as
  // do a failed query and a null thread. Saving and restoring a level can therefore lose such a
  // priority.
  switch (thread ? GetThreadPriority(reinterpret_cast<HANDLE>(thread)) : THREAD_PRIORITY_NORMAL) {
    case THREAD_PRIORITY_LOWEST: return KivThreadLevel::kLowest;
    case THREAD_PRIORITY_BELOW_NORMAL: return KivThreadLevel::kBelowNormal;
    case THREAD_PRIORITY_TIME_CRITICAL: return KivThreadLevel::kTimeCritical;
    default: return KivThreadLevel::kNormal;
  }
}

void kiv_thread_close(KivThreadHandle* thread) {
  // Gives up the handle only; a running thread carries on.
  if (thread) CloseHandle(reinterpret_cast<HANDLE>(thread));
}

// Ends the calling thread at once without running the destructors of its C++ locals. Its handle
// stays open until kiv_thread_close.
void kiv_thread_end(unsigned exit_code) { _endthreadex(exit_code); }

struct KivCriticalSection {
  // Windows forbids moving or copying an initialized critical section, so it stays at one heap
  // address and is passed by pointer.
  CRITICAL_SECTION section;
};

KivCriticalSection* kiv_critical_section_new() {
  auto* section = new (std::nothrow) KivCriticalSection;
  if (!section) return nullptr;
  InitializeCriticalSection(&section->section);
  return section;
}

void kiv_critical_section_delete(KivCriticalSection* section) {
  // The pointer must not be null, and no thread may still hold the section or wait for it.
  DeleteCriticalSection(&section->section);
  delete section;
}

void kiv_critical_section_enter(KivCriticalSection* section) {
  // The owning thread may enter again without blocking, but each entry, including a successful
  // try, needs its own leave.
  EnterCriticalSection(&section->section);
}

bool kiv_critical_section_try_enter(KivCriticalSection* section) {
  return TryEnterCriticalSection(&section->section) != FALSE;
}

void kiv_critical_section_leave(KivCriticalSection* section) {
  LeaveCriticalSection(&section->section);
}

struct KivWakeEvent {
  HANDLE handle;
};

KivWakeEvent* kiv_wake_event_new() {
  // Auto-reset: a wait takes the signal.
  HANDLE handle = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!handle) return nullptr;
  KivWakeEvent* event = new (std::nothrow) KivWakeEvent{handle};
  // Without a record nobody could close the event later, so it is closed here and null is
  // returned.
  if (!event) CloseHandle(handle);
  return event;
}

void kiv_wake_event_delete(KivWakeEvent* event) {
  if (!event) return;
  CloseHandle(event->handle);
  delete event;
}

void kiv_wake_event_signal(KivWakeEvent* event) {
  // A signal sent before the wait is kept, but several before one wait count as a single signal.
  if (event) SetEvent(event->handle);
}

bool kiv_wake_event_wait(KivWakeEvent* event, unsigned milliseconds) {
  // False covers a timeout, a failed wait and a null event, which returns without waiting. Zero
  // milliseconds just polls.
  return event && WaitForSingleObject(event->handle, milliseconds) == WAIT_OBJECT_0;
}
