/*
 * Runs real modal Windows dialogs and operates them from a test's script. Then queues steps; for
 * each dialog the interaction requests, Run takes the front step and enters the modal loop.
 * Procedure sits in front of the program's own dialog procedure and, after initialization, posts a
 * message that plays the step. The static helpers work on controls by id and are meant for use
 * inside scripts, several of them sending the notification that a user's action would cause.
 */
#include "tests/ui/dialog_driver.h"

#include <commctrl.h>

#include "tests/support/desktop.h"

namespace {

// Lies in the range Windows leaves to applications, apart from system messages.
constexpr UINT kDriveMessage = WM_APP + 0x3D;
const char* const kActiveProperty = "DialogDriver.Active";

// The dialogs being made (their first messages come before the property is set).
std::vector<void*> g_pending;

}  // namespace

DialogDriver::DialogDriver(ScriptedInteraction& interaction) : interaction_(interaction) {
  interaction_.on_dialog = [this](const KivModalDialogRequest& request) { return Run(request); };
}

// Clears the callback that captured this driver, so the interaction must outlive it.
DialogDriver::~DialogDriver() { interaction_.on_dialog = nullptr; }

void DialogDriver::Then(Script script, int button, std::string screenshot) {
  steps_.push_back(Step{std::move(script), button, std::move(screenshot)});
}

intptr_t DialogDriver::Run(const KivModalDialogRequest& request) {
  ++shown_;
  // Without a queued step the dialog is cancelled, so an unexpected one does not leave the test
  // waiting. The record can live on the stack because the call below returns only after the dialog
  // has ended.
  Active active{this, reinterpret_cast<DLGPROC>(request.procedure), Step{nullptr, IDCANCEL, ""}};
  if (!steps_.empty()) {
    active.step = std::move(steps_.front());
    steps_.pop_front();
  }
  g_pending.push_back(&active);
  // The program's module, as the hosts set it as the toolkit's instance (the icon of a template
  // loads from there).
  HINSTANCE module = static_cast<HINSTANCE>(request.module);
  if (!module) module = GetModuleHandleA(nullptr);
  const intptr_t result = DialogBoxParamA(module,
                                          request.template_name,
                                          static_cast<HWND>(request.owner), &Procedure,
                                          reinterpret_cast<LPARAM>(request.model));
  // If the dialog could not be created, WM_INITDIALOG never took the entry off. Left there, it
  // would point to a dead stack frame when the next dialog looks for its record.
  if (!g_pending.empty() && g_pending.back() == &active) g_pending.pop_back();
  return result;
}

INT_PTR CALLBACK DialogDriver::Procedure(HWND dialog, UINT message, WPARAM wparam,
                                         LPARAM lparam) {
  auto* active = static_cast<Active*>(GetPropA(dialog, kActiveProperty));
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG and find no property yet; they use the
  // newest pending record. From WM_INITDIALOG on, the window carries its own, so nested dialogs
  // stay apart.
  if (!active) {
    if (g_pending.empty()) return FALSE;
    active = static_cast<Active*>(g_pending.back());
    if (message == WM_INITDIALOG) {
      SetPropA(dialog, kActiveProperty, active);
      g_pending.pop_back();
    }
  }
  if (message == kDriveMessage) {
    // Shown as the modal loop would show it once idle, then driven.
    ShowWindow(dialog, SW_SHOW);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    char caption[256] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    active->driver->captions_.push_back(caption);
    if (active->step.script) active->step.script(dialog);
    // The script may have destroyed the dialog, so the window is tested again before each further
    // use.
    if (!active->step.screenshot.empty() && IsWindow(dialog)) {
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      desktop::SaveScreenshot(dialog, active->step.screenshot);
    }
    // Button 0 presses nothing and leaves closing to the script.
    if (active->step.button != 0 && IsWindow(dialog)) Press(dialog, active->step.button);
    return TRUE;
  }
  // Properties must be removed before the window is gone, and this is its last message. The local
  // pointer still serves the call below.
  if (message == WM_NCDESTROY) RemovePropA(dialog, kActiveProperty);
  const INT_PTR handled = active->procedure(dialog, message, wparam, lparam);
  // Posted after the program's own initialization, so the script finds filled controls and runs
  // from the modal loop, not during creation.
  if (message == WM_INITDIALOG) PostMessageA(dialog, kDriveMessage, 0, 0);
  return handled;
}

void DialogDriver::Type(HWND dialog, int edit_id, const std::string& text) {
  HWND edit = GetDlgItem(dialog, edit_id);
  SendMessageA(edit, EM_SETSEL, 0, -1);
  // Backspace deletes the selected old text. Sending characters lets the edit control apply its
  // own input rules and notify its parent as for typing.
  SendMessageA(edit, WM_CHAR, VK_BACK, 0);
  for (char character : text) {
    SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(character), 0);
  }
}

void DialogDriver::Choose(HWND dialog, int combo_id, int index) {
  HWND combo = GetDlgItem(dialog, combo_id);
  // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand.
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(combo_id, CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

void DialogDriver::Slide(HWND dialog, int track_bar_id, int position) {
  HWND bar = GetDlgItem(dialog, track_bar_id);
  SendMessageA(bar, TBM_SETPOS, TRUE, position);
  // The position travels in the high 16 bits of wparam, as in a real thumb movement.
  SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
               reinterpret_cast<LPARAM>(bar));
}

void DialogDriver::Tick(HWND dialog, int check_box_id, bool ticked) {
  // Sets the mark without a click notification, so the dialog learns of it only when it reads the
  // box.
  CheckDlgButton(dialog, check_box_id, ticked ? BST_CHECKED : BST_UNCHECKED);
}

void DialogDriver::Press(HWND dialog, int button_id) {
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, button_id)));
}

void DialogDriver::SelectListBox(HWND dialog, int list_id, int index, bool selected) {
  HWND list = GetDlgItem(dialog, list_id);
  // LB_SETSEL works only on multiple-selection lists and takes the state before the index. In a
  // single-selection list, -1 clears the selection.
  if (GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    SendMessageA(list, LB_SETSEL, selected, index);
  } else {
    SendMessageA(list, LB_SETCURSEL, selected ? index : -1, 0);
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(list_id, LBN_SELCHANGE),
               reinterpret_cast<LPARAM>(list));
}

void DialogDriver::SelectListRows(HWND dialog, int list_view_id, const std::vector<int>& rows) {
  HWND list = GetDlgItem(dialog, list_view_id);
  // Index -1 addresses all rows, so earlier selections are dropped first. The list view sends its
  // own change notifications.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
  for (int row : rows) ListView_SetItemState(list, row, LVIS_SELECTED, LVIS_SELECTED);
}

std::string DialogDriver::Text(HWND dialog, int control_id) {
  // Id 0 stands for the dialog itself and gives its caption.
  HWND control = control_id ? GetDlgItem(dialog, control_id) : dialog;
  // One more byte holds the terminating zero; the resize then keeps only the characters copied.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

bool DialogDriver::Visible(HWND dialog, int control_id) {
  // Reads the control's own style bit. IsWindowVisible would also depend on its parents being
  // shown.
  return (GetWindowLongA(GetDlgItem(dialog, control_id), GWL_STYLE) & WS_VISIBLE) != 0;
}

bool DialogDriver::Enabled(HWND dialog, int control_id) {
  return IsWindowEnabled(GetDlgItem(dialog, control_id)) != FALSE;
}

RECT DialogDriver::Place(HWND dialog, int control_id) {
  RECT place = {};
  GetWindowRect(GetDlgItem(dialog, control_id), &place);
  // The rectangle is mapped as two points, from screen to the dialog's client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::vector<std::string> DialogDriver::ListRows(HWND dialog, int list_view_id) {
  HWND list = GetDlgItem(dialog, list_view_id);
  std::vector<std::string> rows;
  const int count = ListView_GetItemCount(list);
  for (int row = 0; row < count; ++row) {
    std::string line;
    // Joins the first three columns as "a | b | c", each text cut at 255 characters.
    for (int column = 0; column < 3; ++column) {
      char text[256] = {};
      ListView_GetItemText(list, row, column, text, sizeof text);
      line += (column ? " | " : "") + std::string(text);
    }
    rows.push_back(line);
  }
  return rows;
}
