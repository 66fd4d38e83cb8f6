#pragma once
// The effect's editor: tells the host the window's size, makes the instrument window inside the
// host's window and destroys it again, and hands the window the keys the host passes on. The host
// may open and close it any number of times, each time with a new window; the effect hands it
// the application when it starts one and takes it back (the window closing first) before it
// shuts the application down. Windows build; every call on the host's GUI thread, holding the
// effect's order lock as the window's own code does.

#include "hosts/vst/layer/aeff_editor.h"

class VekAudioEffect;
class VekVst;
class VekWindowVst;

class VekEditorVst : public AEffEditor {
 public:
  // Registers itself as the effect's editor (the effect owns it from then on).
  explicit VekEditorVst(VekAudioEffect* effect);
  ~VekEditorVst() override;

  bool getRect(ERect** rect) override;
  // False, and nothing open, without an application, without a parent window, or when the window
  // cannot be made (reported). Opening an open editor first closes its window.
  bool open(void* parent_window) override;
  void close() override;
  // Drops one repeat of the same character's key-down: a host that sends each key-down twice
  // (once as the key, once as its character) moves the panel once.
  bool onKeyDown(const VstKeyCode& key) override;
  bool onKeyUp(const VstKeyCode& key) override;
  // What the synth reported, into the window's panel.
  virtual void DrainGuiQueue();

  void SetApplication(VekVst* application);
  VekVst* GetApplication() const { return application_; }
  VekWindowVst* GetWindow() const { return window_; }
  void EnableKeys(bool enable) { keys_enabled_ = enable; }

 private:
  VekAudioEffect* effect_;
  ERect rect_ = {};
  VekVst* application_ = nullptr;
  VekWindowVst* window_ = nullptr;
  bool keys_enabled_ = true;
  int last_key_down_ = 0;
  bool owns_window_ = true;
};
