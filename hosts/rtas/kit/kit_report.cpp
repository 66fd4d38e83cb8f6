/*
 * Passes each report to the installed hook, or without one writes it to the debugger or standard
 * error. On Windows a shown report also gets a message box on its own thread, which owns its
 * request and a module reference.
 */
#include "hosts/rtas/kit/kit_report.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::atomic<KitReportHook> g_hook{nullptr};

#ifdef _WIN32
// What the box's thread needs: its text, and a reference to this module, so that the host may
// unload the plug-in while the box is still open.
struct BoxRequest {
  HMODULE module;
  char text[512];
};

DWORD WINAPI ShowBox(void* parameter) {
  BoxRequest* request = static_cast<BoxRequest*>(parameter);
  // Copied out first, because the request is deleted before the module reference is given up.
  const HMODULE module = request->module;
  MessageBoxA(nullptr, request->text, nullptr, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  delete request;
  // Releasing the module and ending the thread must be one system call: after a plain FreeLibrary
  // the code to return to could already be unmapped.
  FreeLibraryAndExitThread(module, 0);
}

void ShowWithoutWaiting(const char* text) {
  BoxRequest* request = new (std::nothrow) BoxRequest;
  if (!request) return;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&ShowBox), &request->module)) {
    delete request;
    return;
  }
  std::snprintf(request->text, sizeof request->text, "%s", text);
  // From here a started thread owns the request and the reference; if none starts, both are
  // released below.
  HANDLE thread = CreateThread(nullptr, 0, &ShowBox, request, 0, nullptr);
  if (!thread) {
    FreeLibrary(request->module);
    delete request;
    return;
  }
  CloseHandle(thread);
}
#endif

void ReportByDefault(KitReportKind kind, const char* text) {
#ifdef _WIN32
  OutputDebugStringA(text);
  OutputDebugStringA("\n");
  if (kind == kKitReportShown) ShowWithoutWaiting(text);
#else
  std::fprintf(stderr, "%s\n", text);
#endif
}

}  // namespace

extern "C" KitReportHook RtasSetReportHook(KitReportHook hook) { return g_hook.exchange(hook); }

void kit_report(KitReportKind kind, const char* text) {
  if (KitReportHook hook = g_hook.load()) {
    hook(kind, text);
  } else {
    ReportByDefault(kind, text);
  }
}
