/*
 * Wraps a platform critical section that exists only between Init and Term; without one, Lock,
 * TryLock and Unlock return false. The process-wide lock is a function-local static, built on
 * first use, which cannot lock until kiv_global_lock_init has succeeded.
 */
#include "kiv/core/kiv_mutex.h"

#include "kiv/platform/kiv_platform.h"

KivMutex::KivMutex() = default;

KivMutex::~KivMutex() {
  if (section_) kiv_critical_section_delete(section_);
}

void KivMutex::Term() {
  if (!section_) return;
  kiv_critical_section_delete(section_);
  section_ = nullptr;
}

bool KivMutex::Init() {
  if (!section_) section_ = kiv_critical_section_new();
  return section_ != nullptr;
}

bool KivMutex::Lock(int timeout) {
  if (!section_ || timeout != kWaitForever) return false;
  kiv_critical_section_enter(section_);
  return true;
}

bool KivMutex::TryLock() { return section_ && kiv_critical_section_try_enter(section_); }

bool KivMutex::Unlock() {
  if (!section_) return false;
  kiv_critical_section_leave(section_);
  return true;
}

namespace {
KivMutex& GlobalLock() {
  static KivMutex lock;
  return lock;
}
}  // namespace

bool kiv_global_lock_init() {
  // False here means already initialised, and the lock stays usable; Init below gives false when
  // no section could be created.
  if (GlobalLock().IsInitialized()) return false;
  return GlobalLock().Init();
}

bool kiv_global_lock_term() {
  if (!GlobalLock().IsInitialized()) return false;
  GlobalLock().Term();
  return true;
}

KivMutex* kiv_global_lock() { return &GlobalLock(); }
