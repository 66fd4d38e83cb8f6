#pragma once
// A thin wrapper of one control of a Windows dialog box (Windows build): text, check, icon,
// visibility, placement, track bar and combo box. Without a handle (before Attach, or for an
// id the dialog lacks) every operation does nothing and answers 0, false or an empty text.

#include <windows.h>

#include <string>

class KivDialogItem {
 public:
  // The dialog's control of that id; the handle (null when there is none).
  HWND Attach(HWND dialog, int id);
  HWND GetHandle() const { return window_; }

  void SelectAllText();
  int IsChecked() const;
  void SetCheck(int state, bool update);
  // A shared system icon: 0 error, 1 information, 3 question, anything else warning.
  void SetIcon(int kind, bool update);
  void Show(bool show, bool update);
  void SetFocus();
  void Enable(bool enable, bool update);
  // The top of the control relative to its parent window (on the screen without a parent).
  int GetTopInParent() const;
  int GetHeight() const;
  void SetHeight(int height);
  void MoveBy(int dx, int dy);
  int GetTrackbarPos() const;
  void SetTrackbarRangeMin(int minimum, bool redraw);
  void SetTrackbarRangeMax(int maximum, bool redraw);
  void SetTrackbarPos(int position, bool redraw);
  void SetTrackbarTicFreq(int frequency);
  int GetComboSelection() const;
  void SetComboSelection(int index);
  void InsertComboString(int index, const char* text);
  void SetText(const char* text, bool update);
  // The whole text, in the ANSI code page.
  std::string GetText() const;
  // Grows or shrinks the control to its word-wrapped text; the change of height in pixels.
  int FitHeightToText();

 private:
  bool GetPlacement(WINDOWPLACEMENT* placement) const;
  void Update(bool update) const;

  HWND window_ = nullptr;
};
