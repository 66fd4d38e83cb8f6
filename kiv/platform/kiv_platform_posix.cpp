/*
 * Implements the platform functions with POSIX calls and the C++ library, without a window system.
 * Message boxes, menus, dialogs and drags answer at once with a fixed result. Quit requests are
 * kept in two atomics until somebody takes them. Threads, locks and wake events are heap objects
 * that the caller creates and gives back through the matching close or delete function.
 */
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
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
  // The code is stored before the flag, so a thread that sees the flag also sees its code. Two
  // requests before a take count as one, with the later code.
  g_quit_code.store(exit_code);
  g_quit_requested.store(true);
}

bool kiv_platform_take_quit_request(int* exit_code) {
  // The exchange reads and clears the flag in one step, so two callers cannot both take the same
  // request. A null exit_code still uses it up.
  if (!g_quit_requested.exchange(false)) return false;
  if (exit_code) *exit_code = g_quit_code.load();
  return true;
}

void kiv_sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool kiv_shift_and_control_down() { return false; }

void kiv_set_normal_priority_class() {}
void kiv_set_high_priority_class() {}

// --- Threads: POSIX threads; one scheduling level -----------------------------------------------

struct KivThreadHandle {
  pthread_t thread;
  // Decides whether kiv_thread_close detaches: an adopted thread is left as it is.
  bool adopted;  // a thread this process did not start through kiv_thread_begin
};

namespace {

// Carries the entry and its argument to the new thread, which deletes the record.
struct ThreadStart {
  KivThreadEntry entry;
  void* argument;
};

void* ThreadTrampoline(void* start_record) {
  // The record is copied and freed before the entry runs, since the entry may end the thread
  // through kiv_thread_end and never return here.
  const ThreadStart start = *static_cast<ThreadStart*>(start_record);
  delete static_cast<ThreadStart*>(start_record);
  return reinterpret_cast<void*>(static_cast<uintptr_t>(start.entry(start.argument)));
}

unsigned long IdOf(pthread_t thread) { return static_cast<unsigned long>(thread); }

}  // namespace

KivThreadHandle* kiv_thread_begin(KivThreadEntry entry, void* argument, unsigned long* id) {
  auto* handle = new (std::nothrow) KivThreadHandle{};
  auto* start = new (std::nothrow) ThreadStart{entry, argument};
  // If any step fails, no thread has started, so both records still belong to this function;
  // deleting a null pointer does nothing.
  if (!handle || !start || pthread_create(&handle->thread, nullptr, &ThreadTrampoline, start) != 0) {
    delete handle;
    delete start;
    return nullptr;
  }
  if (id) *id = IdOf(handle->thread);
  return handle;
}

KivThreadHandle* kiv_thread_duplicate_current(unsigned long* id) {
  auto* handle = new (std::nothrow) KivThreadHandle{pthread_self(), true};
  if (handle && id) *id = IdOf(handle->thread);
  return handle;
}

unsigned long kiv_thread_current_id() { return IdOf(pthread_self()); }

bool kiv_thread_set_level(KivThreadHandle* thread, KivThreadLevel) { return thread != nullptr; }

KivThreadLevel kiv_thread_get_level(KivThreadHandle*) { return KivThreadLevel::kNormal; }

void kiv_thread_close(KivThreadHandle* thread) {
  if (!thread) return;
  // Nobody joins a started thread: it ends by itself, as a Windows thread whose handle closed.
  if (!thread->adopted) pthread_detach(thread->thread);
  delete thread;
}

void kiv_thread_end(unsigned exit_code) {
  pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(exit_code)));
}

// The recursive mutex lets the holding thread enter again; it must leave as often as it entered.
struct KivCriticalSection {
  std::recursive_mutex mutex;
};

KivCriticalSection* kiv_critical_section_new() { return new (std::nothrow) KivCriticalSection; }
void kiv_critical_section_delete(KivCriticalSection* section) { delete section; }
void kiv_critical_section_enter(KivCriticalSection* section) { section->mutex.lock(); }
void kiv_critical_section_leave(KivCriticalSection* section) { section->mutex.unlock(); }
bool kiv_critical_section_try_enter(KivCriticalSection* section) {
  // Also succeeds for the thread that already holds the section, and then needs a leave of its
  // own.
  return section->mutex.try_lock();
}

int kiv_platform_popup_menu(KivWindowHandle, void*, int, int) { return 0; }

intptr_t kiv_platform_modal_dialog(const KivModalDialogRequest&) { return -1; }

KivDragLoopResult kiv_platform_drag_loop(void*, void*, unsigned long, unsigned long* effect) {
  if (effect) *effect = 0;
  return KivDragLoopResult::Failed;
}

// The native build has no graphics system: surfaces stay empty.
KivSurfaceImp* kiv_new_surface_imp() { return nullptr; }

struct KivWakeEvent {
  sem_t semaphore;
};

KivWakeEvent* kiv_wake_event_new() {
  KivWakeEvent* event = new (std::nothrow) KivWakeEvent;
  // The semaphore is private to the process and starts at 0, so a wait blocks until the first
  // signal.
  if (event && sem_init(&event->semaphore, 0, 0) != 0) {
    delete event;
    return nullptr;
  }
  return event;
}

void kiv_wake_event_delete(KivWakeEvent* event) {
  if (!event) return;
  sem_destroy(&event->semaphore);
  delete event;
}

void kiv_wake_event_signal(KivWakeEvent* event) {
  if (!event) return;
  // Several signals before a wait count as one: the count stays at most 1.
  int count = 0;
  if (sem_getvalue(&event->semaphore, &count) == 0 && count > 0) return;
  sem_post(&event->semaphore);
}

// Turns the duration into a point in time, because sem_timedwait expects an absolute
// CLOCK_REALTIME deadline. With 0 milliseconds it only picks up a signal that is already there.
bool kiv_wake_event_wait(KivWakeEvent* event, unsigned milliseconds) {
  if (!event) return false;
  timespec until{};
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += milliseconds / 1000;
  until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // The nanoseconds must stay below one second: 1500 ms added to 10 s and 700000000 ns gives 11 s
  // and 1200000000 ns, which is carried to 12 s and 200000000 ns.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  while (sem_timedwait(&event->semaphore, &until) != 0) {
    // An interrupted wait goes on with the same deadline, so interruptions do not lengthen it. A
    // timeout or another error ends it with false.
    if (errno != EINTR) return false;
  }
  // Signals that arrived meanwhile are answered by this wake.
  while (sem_trywait(&event->semaphore) == 0) {
  }
  return true;
}
