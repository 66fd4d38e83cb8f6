#pragma once
// The host's window for a plug-in's editor: a top-level window of its own whose client area takes
// the size the editor asks for, with the editor opened inside it (effEditOpen with the window),
// idled as a host idles it, saved as a picture, and closed (effEditClose) before the window goes.
// Windows build; natively there is no window system and Open fails.

#include <string>

#include "tools/vst_host/vst_hosted_effect.h"

class VstEditorFrame {
 public:
  explicit VstEditorFrame(VstHostedEffect* effect);
  // Closes the editor and the window unless Close ran.
  ~VstEditorFrame();
  VstEditorFrame(const VstEditorFrame&) = delete;
  VstEditorFrame& operator=(const VstEditorFrame&) = delete;

  // Asks the editor's size, makes the window at it and opens the editor there; false with one
  // line in error when the effect has no editor or it did not open.
  bool Open(std::string* error);
  // effEditClose, then the window is destroyed.
  void Close();
  bool IsOpen() const { return open_; }
  // A host's idle call to the editor, after the thread's messages were handed out.
  void Idle();

  // The host's window and the editor's window in it (null when there is none).
  void* GetWindow() const { return window_; }
  void* GetEditorWindow() const;
  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }

  // The host window's client area, editor included, as a 24-bit BMP file.
  bool SaveScreenshot(const std::string& path, std::string* error) const;

 private:
  VstHostedEffect* effect_;
  void* window_ = nullptr;
  bool open_ = false;
  int width_ = 0;
  int height_ = 0;
};
