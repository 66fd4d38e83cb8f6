#pragma once
// What the toolkit's wrappers of system controls share (Windows build): the native window at
// the rect's place, whose text is the rect's name, and which goes with the control.

#include "kiv/gui/kiv_control.h"

class KivNativeControl : public KivControl {
 public:
  // The native window goes too, so that no message reaches a deleted control.
  ~KivNativeControl() override;

  // The name and the window's text (empty for none).
  void SetName(const char* name) override;
  // Destroys the native window, then the control.
  void Destroy() override;

 protected:
  // Gives the native window the keyboard focus while the control is enabled.
  bool FocusNativeWindow();
};
