// The item information dialog. Texts travel as UTF-16 between the dialog and the model's UTF-8,
// so every character of a stored text survives; a text is handed to Apply as edited only when
// the user changed its field, so nothing is rewritten by a confirmed but untouched dialog
// (whatever the edit control does to line ends or very long texts).

#include <windows.h>

#include <string>

#include "kiv/core/kiv_diagnostics.h"
#include "library/vek_db_tree.h"
#include "ui/dialogs/vek_dialog_support.h"
#include "ui/dialogs/vek_item_info.h"
#include "ui/resources/lyrant_dialog_ids.h"

namespace {

// A multi-line edit shows line ends only as CR LF.
std::wstring WithCrLf(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) out += L'\r';
    out += text[i];
  }
  return out;
}

void SetText(HWND dialog, int id, const std::wstring& text) {
  HWND edit = GetDlgItem(dialog, id);
  SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);  // no limit below the control's own maximum
  SetWindowTextW(edit, text.c_str());
  SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
}

// The field's text when the user changed it, else the loaded text.
std::string Edited(HWND dialog, int id, const std::string& loaded) {
  HWND edit = GetDlgItem(dialog, id);
  if (!SendMessageW(edit, EM_GETMODIFY, 0, 0)) return loaded;
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return vek_dialog_utf8(text);
}

std::wstring DateText(const std::tm& date) {
  if (date.tm_year == 0) return std::wstring();
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(date.tm_year + 1900);
  time.wMonth = static_cast<WORD>(date.tm_mon + 1);
  time.wDay = static_cast<WORD>(date.tm_mday);
  time.wHour = static_cast<WORD>(date.tm_hour);
  time.wMinute = static_cast<WORD>(date.tm_min);
  time.wSecond = static_cast<WORD>(date.tm_sec);
  wchar_t day[128] = {};
  wchar_t clock[128] = {};
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, day, 128);
  GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, 128);
  return std::wstring(day) + L"  " + clock;
}

RECT PlaceInDialog(HWND dialog, int id) {
  RECT place = {};
  GetWindowRect(GetDlgItem(dialog, id), &place);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// A preset's dialog has no default mark: the row of the check box goes and the buttons move up.
void DropDefaultRow(HWND dialog) {
  HWND check = GetDlgItem(dialog, IDC_INFO_DEFAULT);
  const int shift =
      PlaceInDialog(dialog, IDC_INFO_COMMENTS).bottom - PlaceInDialog(dialog, IDC_INFO_DEFAULT).bottom;
  ShowWindow(check, SW_HIDE);
  for (int id : {IDOK, IDCANCEL}) {
    const RECT place = PlaceInDialog(dialog, id);
    SetWindowPos(GetDlgItem(dialog, id), nullptr, place.left, place.top + shift, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT frame = {};
  GetWindowRect(dialog, &frame);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + shift,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Initialize(HWND dialog, const VekItemInfo& info) {
  SetWindowTextW(dialog, (L"Edit " + vek_dialog_wide(info.GetName()) + L" Informations").c_str());
  SetText(dialog, IDC_INFO_AUTHOR, vek_dialog_wide(info.GetAuthor()));
  SetText(dialog, IDC_INFO_COPYRIGHT, vek_dialog_wide(info.GetCopyright()));
  SetDlgItemTextW(dialog, IDC_INFO_CREATED, DateText(info.GetCreationDate()).c_str());
  SetDlgItemTextW(dialog, IDC_INFO_MODIFIED, DateText(info.GetModificationDate()).c_str());
  SetText(dialog, IDC_INFO_COMMENTS, WithCrLf(vek_dialog_wide(info.GetComment())));
  if (!info.CanBeDefault()) return;
  if (info.GetKind() == VekDbTree::ePreset) {
    DropDefaultRow(dialog);
    return;
  }
  HWND check = GetDlgItem(dialog, IDC_INFO_DEFAULT);
  EnableWindow(check, TRUE);
  SetWindowTextA(check, info.GetKind() == VekDbTree::eInstrument ? "Set as default instrument"
                                                                 : "Set as default MIDI link");
  CheckDlgButton(dialog, IDC_INFO_DEFAULT, info.IsDefault() ? BST_CHECKED : BST_UNCHECKED);
}

bool Confirm(HWND dialog, VekItemInfo& info) {
  try {
    info.Apply(Edited(dialog, IDC_INFO_AUTHOR, info.GetAuthor()),
               Edited(dialog, IDC_INFO_COPYRIGHT, info.GetCopyright()),
               Edited(dialog, IDC_INFO_COMMENTS, info.GetComment()),
               IsDlgButtonChecked(dialog, IDC_INFO_DEFAULT) == BST_CHECKED);
    return true;
  } catch (const std::exception& failure) {
    kiv_warning_text(dialog, __FILE__, __LINE__, failure.what());
    return false;
  }
}

INT_PTR CALLBACK ItemInfoProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* info = vek_dialog_model<VekItemInfo>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      Initialize(dialog, *info);
      return TRUE;
    case WM_COMMAND:
      return vek_dialog_ok_cancel(dialog, wparam, [&] { return Confirm(dialog, *info); });
    default:
      return FALSE;
  }
}

}  // namespace

bool VekItemInfo::Run() {
  vek_run_dialog(owner_, MAKEINTRESOURCEA(IDD_ITEM_INFO), &ItemInfoProcedure, this);
  return true;
}
