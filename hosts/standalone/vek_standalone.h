#pragma once
// The application object of the standalone program: the application core and the program's
// message loop in one object, with one start-up and one shutdown for both. It makes the
// program's ports (its port systems, the silent output last), parameter sets and main window;
// it moves program changes from the audio thread to the GUI thread through a lock-free queue
// that the main window's timer drains, and MIDI transport messages, on the audio thread, into
// its MIDI sync port.
//
// The program's most-derived class (prepatched_standalone.h) supplies the document and the
// main window. The native build has no windows: its start-up stops before the main window,
// and tests drive the rest (StartApplication, the notifications, OnTimer) themselves.

#include <atomic>

#include "kiv/core/kiv_interrupt_safe_queue.h"
#include "kiv/gui/kiv_application.h"
#include "vek/vek.h"

class CMidiSyncInputPort;
class VekWindowStandalone;

class VekStandalone : public Vek, public KivApplication {
 public:
  static constexpr int kNotifyCapacity = 1024;
  static constexpr int kTooltipDelay = 400;
  static constexpr int kTooltipDisplayTime = 30000;

  VekStandalone();
  ~VekStandalone() override;

  // The process's standalone application; null before one is built.
  static VekStandalone* Instance();

  // The application, its first document with the default instrument and the sync port, then
  // the main window, shown, whose timer drains the program changes. False (after an error
  // report) when a step failed; Shutdown then cleans up what was made.
  bool Start() override;
  // The main window goes, then the application core (ports, documents, library; the MIDI
  // settings and the registry are saved).
  void Shutdown() override;
  // Audio thread: program changes are queued for the GUI thread (a full queue drops them);
  // transport messages move the sync port. True (the record was taken).
  bool PostMidiPortNotify(const MidiPortNotify& notify) override;
  CPortFactory* CreatePortFactory() override;
  VekParameterSet* CreateParameterSet() override;
  // A new main window of the program's class for this application; null when out of memory.
  virtual VekWindowStandalone* CreateMainWindow() = 0;

  // GUI thread, on each tick of the main window's timer: the queued program changes in arrival
  // order, then the ports' requests.
  void OnTimer() override;
  KivWindow* GetMainWindow() override;

  // The sync port start-up made, as the MIDI sync port; null when it is of another class.
  CMidiSyncInputPort* GetMidiSyncPort() const { return midi_sync_.load(); }

 protected:
  // Start-up without the window: the application core, the first document, the sync port.
  bool StartApplication();
  // Destroys the main window, if any (before the sprites it drew go).
  void CloseMainWindow();

 private:
  // Creates, opens and shows the main window and starts draining on its timer.
  bool OpenMainWindow();

  // Owned; exists from start-up to shutdown.
  VekWindowStandalone* main_window_ = nullptr;
  // Read on the audio thread while start-up and shutdown set it.
  std::atomic<CMidiSyncInputPort*> midi_sync_{nullptr};
  KivInterruptSafeQueue<MidiPortNotify> notifications_{kNotifyCapacity};
};
