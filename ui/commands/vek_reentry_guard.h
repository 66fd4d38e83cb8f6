#pragma once
// Raises a flag for its lifetime so that a handler can refuse a nested call: the window's and the
// document UIs' command query and execute answer false when a command they passed on comes back
// to them up the chain.

class VekReentryGuard {
 public:
  explicit VekReentryGuard(bool& flag) : flag_(flag), nested_(flag) { flag_ = true; }
  ~VekReentryGuard() {
    if (!nested_) flag_ = false;
  }
  VekReentryGuard(const VekReentryGuard&) = delete;
  VekReentryGuard& operator=(const VekReentryGuard&) = delete;
  bool Nested() const { return nested_; }

 private:
  bool& flag_;
  bool nested_;
};
