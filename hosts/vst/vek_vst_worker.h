#pragma once
// A thread of the application object that does, off the host's threads, what the audio thread
// asks for and must not do itself (applying a program change from MIDI loads a preset): it
// sleeps until woken, or for a period, runs its work, and stops cleanly. Whoever wakes it never
// waits, so the audio thread may.

#include <atomic>
#include <functional>
#include <thread>

struct KivWakeEvent;

class VekVstWorker {
 public:
  // The work runs on the worker's thread after each wake-up and each period.
  VekVstWorker(std::function<void()> work, unsigned period_milliseconds);
  // Stops the thread.
  ~VekVstWorker();
  VekVstWorker(const VekVstWorker&) = delete;
  VekVstWorker& operator=(const VekVstWorker&) = delete;

  // Starts the thread; false when it could not be made.
  bool Start();
  // Ends the thread once its work in progress is done; the work never runs afterwards. Not from
  // the worker's own work, and not while holding a lock the work takes.
  void Stop();
  // Any thread: the work runs soon. Never waits.
  void Wake();

 private:
  void Run();

  std::function<void()> work_;
  const unsigned period_;
  KivWakeEvent* event_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
