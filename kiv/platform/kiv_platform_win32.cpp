#include <windows.h>
#include <ole2.h>

#include <new>

#include "kiv/platform/kiv_platform.h"

void kiv_platform_debug_output(const char* text) { OutputDebugStringA(text); }

KivAnswer kiv_platform_message_box(KivWindowHandle owner, const char* text, const char* caption,
                                   KivBoxIcon icon, KivBoxButtons buttons) {
  UINT style = 0;
  switch (icon) {
    case KivBoxIcon::Error: style |= MB_ICONERROR; break;
    case KivBoxIcon::Warning: style |= MB_ICONWARNING; break;
    case KivBoxIcon::Question: style |= MB_ICONQUESTION; break;
  }
  switch (buttons) {
    case KivBoxButtons::Ok: style |= MB_OK; break;
    case KivBoxButtons::YesNo: style |= MB_YESNO; break;
    case KivBoxButtons::YesNoCancel: style |= MB_YESNOCANCEL; break;
  }
  switch (MessageBoxA(static_cast<HWND>(owner), text, caption, style)) {
    case IDYES: return KivAnswer::Yes;
    case IDNO: return KivAnswer::No;
    case IDOK: return KivAnswer::Ok;
    default: return KivAnswer::Cancel;
  }
}

int kiv_platform_popup_menu(KivWindowHandle owner, void* menu, int screen_x, int screen_y) {
  return TrackPopupMenu(static_cast<HMENU>(menu), TPM_RIGHTBUTTON | TPM_RETURNCMD, screen_x,
                        screen_y, 0, static_cast<HWND>(owner), nullptr);
}

intptr_t kiv_platform_modal_dialog(const KivModalDialogRequest& request) {
  return DialogBoxParamA(static_cast<HINSTANCE>(request.module), request.template_name,
                         static_cast<HWND>(request.owner),
                         reinterpret_cast<DLGPROC>(request.procedure),
                         reinterpret_cast<LPARAM>(request.model));
}

KivDragLoopResult kiv_platform_drag_loop(void* data_object, void* drop_source,
                                         unsigned long allowed_effects, unsigned long* effect) {
  DWORD chosen = DROPEFFECT_NONE;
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
  if (!PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return false;
  if (exit_code) *exit_code = static_cast<int>(message.wParam);
  return true;
}

void kiv_sleep(unsigned milliseconds) { Sleep(milliseconds); }

bool kiv_shift_and_control_down() {
  return (GetKeyState(VK_SHIFT) & 0x8000) != 0 && (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

void kiv_set_normal_priority_class() { SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS); }

struct KivCriticalSection {
  CRITICAL_SECTION section;
};

KivCriticalSection* kiv_critical_section_new() {
  auto* section = new (std::nothrow) KivCriticalSection;
  if (!section) return nullptr;
  InitializeCriticalSection(&section->section);
  return section;
}

void kiv_critical_section_delete(KivCriticalSection* section) {
  DeleteCriticalSection(&section->section);
  delete section;
}

void kiv_critical_section_enter(KivCriticalSection* section) {
  EnterCriticalSection(&section->section);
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
  if (!event) CloseHandle(handle);
  return event;
}

void kiv_wake_event_delete(KivWakeEvent* event) {
  if (!event) return;
  CloseHandle(event->handle);
  delete event;
}

void kiv_wake_event_signal(KivWakeEvent* event) {
  if (event) SetEvent(event->handle);
}

bool kiv_wake_event_wait(KivWakeEvent* event, unsigned milliseconds) {
  return event && WaitForSingleObject(event->handle, milliseconds) == WAIT_OBJECT_0;
}
