#pragma once
// The editor window of the DXi form: the instrument's window opened inside the property page's
// dialog, with the plug-in menu's accelerators. Its panel edits reach the synth through the
// parameter set's queues; its timer drains the synth's reports.

#include "ui/window/vek_window.h"

class KivMenuBar;

class VekWindowDXi : public VekWindow {
 public:
  explicit VekWindowDXi(Vek* vek) : VekWindow(vek), vek_(vek) {}

  Vek* GetDxiVek() const { return vek_; }
  // About shows the DXi form's box: no credit line, no logo. The rest as every window.
  bool DoCommand(int command_id) override;

 protected:
  KivDbRowPtr GetInstrumentRow() override;
  VekParameterSetUI* CreateParameterSetUi(SynthDocument* document) override;

 private:
  Vek* vek_;
};

class PrepatchedWindowDXi : public VekWindowDXi {
 public:
  using VekWindowDXi::VekWindowDXi;

  // Makes the window inside the parent with the plug-in menu's accelerators and shows the
  // library browser; false when it cannot be made.
  bool Open(HWND parent);
  // The accelerators of the window's menu bar; null without.
  HACCEL GetAccelerators() const;

 protected:
  SynthDocumentUi* CreateDocumentUi() override;
  KivToolbar* CreateToolbar() override;

 private:
  KivMenuBar* menu_bar_ = nullptr;  // owned by the window once attached
};
