#pragma once
// The instrument window in the plug-in's form: a child of the host's window, made at the
// effect's editor size with the plug-in menu and the accelerators, its parameter-set UIs reporting
// the panel's edits to the host, its timer draining what the synth reported before the window's
// own timer work. The host owns the window's life: nothing in the window closes it or the
// application's documents. Windows build; GUI thread only.

#include <windows.h>

#include "kiv/core/kiv_key_code.h"
#include "ui/window/vek_window.h"

class VekAudioEffect;
class VekVst;

class VekWindowVst : public VekWindow {
 public:
  VekWindowVst(VekAudioEffect* effect, VekVst* application);
  ~VekWindowVst() override;

  // Creates the window in the host's window (the most-derived class's title); false when it
  // cannot be made.
  virtual bool Open(HWND parent) = 0;
  // The menu bar, the child window of the effect's editor size with the title, then the window's
  // content over the application's library. False, with the window destroyed, when a step fails.
  bool CreateInParent(HWND parent, const char* title, int flags);
  void Destroy() override;

  // About shows the plug-in's own credit and logo; every other command is the window's.
  bool DoCommand(int command_id) override;
  bool HandleCustomCommand(KivCustomCommand* command) override;
  // Only the host closes a plug-in's window, and closing it closes no document.
  bool VetoClose() override { return true; }
  void OnTimer() override;
  LRESULT WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  // A key the host passed on, to the command handler that holds the window's focus; whether it
  // was handled.
  bool PassKeyDown(KivKeyCode key, KivModifiers modifiers);
  bool PassKeyUp(KivKeyCode key, KivModifiers modifiers);
  // What the synth reported, into the current document's panel.
  void DrainGuiQueue();

  VekAudioEffect* GetEffect() const { return effect_; }
  VekVst* GetApplication() const { return application_; }
  // Editor windows open in this process now.
  static int GetOpenCount();

 protected:
  VekParameterSetUI* CreateParameterSetUi(SynthDocument* document) override;

 private:
  // Shows what the host's calls reported meanwhile, once the host's message loop runs again.
  void ShowKeptReports();

  VekAudioEffect* effect_;
  VekVst* application_;
  bool counted_ = false;
};
