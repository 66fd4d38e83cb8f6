/*
 * Translates each call into a window message or a Win32 call on the attached control and stores
 * nothing but the handle. Attach must come first, and may be repeated to point the same object at
 * another control. Size and position changes read the window placement, alter its normal rectangle
 * and write it back. The update flag forces an immediate repaint after the change.
 */
#include "kiv/controls/kiv_dialog_item.h"

#include <commctrl.h>

#include "kiv/controls/kiv_window_text.h"

HWND KivDialogItem::Attach(HWND dialog, int id) {
  window_ = dialog ? GetDlgItem(dialog, id) : nullptr;
  return window_;
}

void KivDialogItem::Update(bool update) const {
  if (update && window_) UpdateWindow(window_);
}

void KivDialogItem::SelectAllText() {
  // The range from 0 to -1 is how an edit control is told to select everything.
  if (window_) SendMessageA(window_, EM_SETSEL, 0, -1);
}

int KivDialogItem::IsChecked() const {
  return window_ ? static_cast<int>(SendMessageA(window_, BM_GETCHECK, 0, 0)) : 0;
}

void KivDialogItem::SetCheck(int state, bool update) {
  if (!window_) return;
  SendMessageA(window_, BM_SETCHECK, static_cast<WPARAM>(state), 0);
  Update(update);
}

// The system's icons are shared: destroying the handle after use releases nothing the control
// still shows.
void KivDialogItem::SetIcon(int kind, bool update) {
  if (!window_) return;
  LPCSTR name = kind == 0 ? IDI_HAND : kind == 1 ? IDI_ASTERISK : kind == 3 ? IDI_QUESTION
                                                                            : IDI_EXCLAMATION;
  HICON icon = LoadIconA(nullptr, name);
  SendMessageA(window_, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  if (icon) DestroyIcon(icon);
  Update(update);
}

void KivDialogItem::Show(bool show, bool update) {
  if (!window_) return;
  ShowWindow(window_, show ? SW_SHOW : SW_HIDE);
  Update(update);
}

void KivDialogItem::SetFocus() {
  if (window_) ::SetFocus(window_);
}

void KivDialogItem::Enable(bool enable, bool update) {
  if (!window_) return;
  EnableWindow(window_, enable);
  Update(update);
}

int KivDialogItem::GetTopInParent() const {
  if (!window_) return 0;
  RECT own;
  GetWindowRect(window_, &own);
  HWND parent = GetParent(window_);
  if (!parent) return own.top;
  RECT outer;
  GetWindowRect(parent, &outer);
  // Both rectangles are in screen coordinates and include the frame, so the distance counts from
  // the parent's outer edge, caption included, and not from its client area.
  return own.top - outer.top;
}

bool KivDialogItem::GetPlacement(WINDOWPLACEMENT* placement) const {
  // Windows requires the length to be filled in before the call.
  placement->length = sizeof *placement;
  return window_ && GetWindowPlacement(window_, placement);
}

int KivDialogItem::GetHeight() const {
  WINDOWPLACEMENT placement;
  if (!GetPlacement(&placement)) return 0;
  return placement.rcNormalPosition.bottom - placement.rcNormalPosition.top;
}

void KivDialogItem::SetHeight(int height) {
  WINDOWPLACEMENT placement;
  if (!GetPlacement(&placement)) return;
  placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + height;
  SetWindowPlacement(window_, &placement);
}

void KivDialogItem::MoveBy(int dx, int dy) {
  WINDOWPLACEMENT placement;
  if (!GetPlacement(&placement)) return;
  OffsetRect(&placement.rcNormalPosition, dx, dy);
  SetWindowPlacement(window_, &placement);
}

int KivDialogItem::GetTrackbarPos() const {
  return window_ ? static_cast<int>(SendMessageA(window_, TBM_GETPOS, 0, 0)) : 0;
}

void KivDialogItem::SetTrackbarRangeMin(int minimum, bool redraw) {
  // Track bar messages take the redraw flag first and the value second.
  if (window_) SendMessageA(window_, TBM_SETRANGEMIN, redraw, minimum);
}

void KivDialogItem::SetTrackbarRangeMax(int maximum, bool redraw) {
  if (window_) SendMessageA(window_, TBM_SETRANGEMAX, redraw, maximum);
}

void KivDialogItem::SetTrackbarPos(int position, bool redraw) {
  if (window_) SendMessageA(window_, TBM_SETPOS, redraw, position);
}

void KivDialogItem::SetTrackbarTicFreq(int frequency) {
  if (window_) SendMessageA(window_, TBM_SETTICFREQ, static_cast<WPARAM>(frequency), 0);
}

int KivDialogItem::GetComboSelection() const {
  // Without a handle the answer is 0, the same as for the first item; an attached box with no
  // selection gives -1.
  return window_ ? static_cast<int>(SendMessageA(window_, CB_GETCURSEL, 0, 0)) : 0;
}

void KivDialogItem::SetComboSelection(int index) {
  if (window_) SendMessageA(window_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void KivDialogItem::InsertComboString(int index, const char* text) {
  if (window_ && text) {
    SendMessageA(window_, CB_INSERTSTRING, static_cast<WPARAM>(index),
                 reinterpret_cast<LPARAM>(text));
  }
}

void KivDialogItem::SetText(const char* text, bool update) {
  if (!window_) return;
  SetWindowTextA(window_, text ? text : "");
  Update(update);
}

std::string KivDialogItem::GetText() const { return kiv_window_text(window_); }

// Shared by the dialog item's GetText and by callers that have only a window handle; a null window
// gives an empty text.
std::string kiv_window_text(HWND window) {
  if (!window) return std::string();
  const int length = GetWindowTextLengthA(window);
  if (length <= 0) return std::string();
  // One byte more than the length, because GetWindowTextA also writes a terminator; the resize
  // below cuts it off, along with anything not read.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int read = GetWindowTextA(window, &text[0], length + 1);
  text.resize(read > 0 ? static_cast<size_t>(read) : 0);
  return text;
}

int KivDialogItem::FitHeightToText() {
  if (!window_) return 0;
  HDC window_dc = GetDC(window_);
  // The memory context exists apart from the window's, which can therefore be released right away.
  // It is used only for measuring.
  HDC dc = CreateCompatibleDC(window_dc);
  ReleaseDC(window_, window_dc);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(window_, WM_GETFONT, 0, 0));
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  RECT client;
  GetClientRect(window_, &client);
  // The client width is the wrapping limit; DT_CALCRECT then extends the bottom to fit the lines
  // and draws nothing.
  RECT measured = {0, 0, client.right, 0};
  const std::string text = GetText();
  UINT format = DT_CALCRECT | DT_WORDBREAK;
  // A control that reports no font uses the system font, so the text is measured with that.
  if (!font) format |= DT_INTERNAL;
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &measured, format);
  // The control's font must be out of the context before the context is deleted.
  if (old_font) SelectObject(dc, old_font);
  DeleteDC(dc);
  SetHeight(measured.bottom - measured.top);
  // The client rectangle was read before the resize and still holds the old height: text 39 pixels
  // high in a client area of 26 gives 13, and a negative result means it shrank.
  return (measured.bottom - measured.top) - client.bottom;
}
