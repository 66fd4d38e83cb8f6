#pragma once
// The editor of an effect: the window a host embeds in its own. The effect owns its editor and
// routes the editor requests of the dispatcher here; an effect without one reports no editor.

#include "hosts/vst/layer/vst_abi.h"

class AudioEffect;

class AEffEditor {
 public:
  explicit AEffEditor(AudioEffect* effect) : effect_(effect) {}
  virtual ~AEffEditor() = default;
  AEffEditor(const AEffEditor&) = delete;
  AEffEditor& operator=(const AEffEditor&) = delete;

  // Points the host at the editor's rectangle (owned by the editor); false when it has none.
  virtual bool getRect(ERect** rect) {
    *rect = nullptr;
    return false;
  }
  // Opens inside the host's window; true when the editor is showing.
  virtual bool open(void* parent_window) {
    parent_window_ = parent_window;
    return true;
  }
  virtual void close() { parent_window_ = nullptr; }
  virtual void idle() {}
  // Keys the host forwards; true when the editor used the key.
  virtual bool onKeyDown(const VstKeyCode& key) { return false; }
  virtual bool onKeyUp(const VstKeyCode& key) { return false; }
  virtual bool setKnobMode(int mode) { return false; }

  bool isOpen() const { return parent_window_ != nullptr; }
  AudioEffect* getEffect() const { return effect_; }
  void* getParentWindow() const { return parent_window_; }

 private:
  AudioEffect* effect_;
  void* parent_window_ = nullptr;
};
