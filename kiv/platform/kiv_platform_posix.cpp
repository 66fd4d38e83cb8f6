#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "kiv/gui/kiv_surface.h"
#include "kiv/platform/kiv_platform.h"

void kiv_platform_debug_output(const char* text) {
  // One write call, no stdio lock: this may run on the audio thread.
  const size_t length = std::strlen(text);
  ssize_t ignored = write(STDERR_FILENO, text, length);
  (void)ignored;
}

KivAnswer kiv_platform_message_box(KivWindowHandle, const char* text, const char* caption,
                                   KivBoxIcon, KivBoxButtons buttons) {
  std::string line = std::string("[") + caption + "] " + text + "\n";
  kiv_platform_debug_output(line.c_str());
  // Nobody can answer: take the answer that changes nothing.
  switch (buttons) {
    case KivBoxButtons::YesNo: return KivAnswer::No;
    case KivBoxButtons::YesNoCancel: return KivAnswer::Cancel;
    case KivBoxButtons::Ok: break;
  }
  return KivAnswer::Ok;
}

namespace {
std::atomic<bool> g_quit_requested{false};
std::atomic<int> g_quit_code{0};
}  // namespace

void kiv_post_quit(int exit_code) {
  g_quit_code.store(exit_code);
  g_quit_requested.store(true);
}

bool kiv_platform_take_quit_request(int* exit_code) {
  if (!g_quit_requested.exchange(false)) return false;
  if (exit_code) *exit_code = g_quit_code.load();
  return true;
}

void kiv_sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool kiv_shift_and_control_down() { return false; }

void kiv_set_normal_priority_class() {}

struct KivCriticalSection {
  std::recursive_mutex mutex;
};

KivCriticalSection* kiv_critical_section_new() { return new (std::nothrow) KivCriticalSection; }
void kiv_critical_section_delete(KivCriticalSection* section) { delete section; }
void kiv_critical_section_enter(KivCriticalSection* section) { section->mutex.lock(); }
void kiv_critical_section_leave(KivCriticalSection* section) { section->mutex.unlock(); }

int kiv_platform_popup_menu(KivWindowHandle, void*, int, int) { return 0; }

KivDragLoopResult kiv_platform_drag_loop(void*, void*, unsigned long, unsigned long* effect) {
  if (effect) *effect = 0;
  return KivDragLoopResult::Failed;
}

// The native build has no graphics system: surfaces stay empty.
KivSurfaceImp* kiv_new_surface_imp() { return nullptr; }
