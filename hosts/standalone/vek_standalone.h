#pragma once
// The application object of the standalone program: the application core and the program's
// message loop in one object, with one start-up and one shutdown for both. It makes the
// program's ports (its port systems, the silent output last), parameter sets and main window;
// it hands program changes from the audio thread to the GUI thread, which the main window's
// timer applies (only the last of a burst, and never while a dialog's loop runs the timer), and
// MIDI transport messages, on the audio thread, into its MIDI sync port.
//
// The program's most-derived class (prepatched_standalone.h) supplies the document and the
// main window. The native build has no windows: its start-up stops before the main window,
// and tests drive the rest (StartApplication, the notifications, OnTimer) themselves.

#include <atomic>

#include "kiv/gui/kiv_application.h"
#include "vek/vek.h"
#include "vek/vek_pending_program_changes.h"

class CMidiSyncInputPort;
class VekWindowStandalone;

class VekStandalone : public Vek, public KivApplication {
 public:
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
  // Audio thread: program changes wait for the GUI thread (a later one on the same channel takes
  // an earlier one's place); transport messages move the sync port. True (the record was taken).
  bool PostMidiPortNotify(const MidiPortNotify& notify) override;
  CPortFactory* CreatePortFactory() override;
  VekParameterSet* CreateParameterSet() override;
  // A new main window of the program's class for this application; null when out of memory.
  virtual VekWindowStandalone* CreateMainWindow() = 0;

  // GUI thread, on each tick of the main window's timer: the last program change this instrument
  // takes (unless a dialog's loop runs the tick: the change waits until the dialog is closed),
  // then the ports' requests; the documents follow the output's rate.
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
  // Whether this tick comes from a loop that runs inside a window's message or another tick: a
  // modal dialog's or a box's. What such a dialog shows, names or saves must not change under it.
  static bool IsInsideModalLoop();

  // Owned; exists from start-up to shutdown.
  VekWindowStandalone* main_window_ = nullptr;
  // Read on the audio thread while start-up and shutdown set it.
  std::atomic<CMidiSyncInputPort*> midi_sync_{nullptr};
  VekPendingProgramChanges program_changes_;
};
