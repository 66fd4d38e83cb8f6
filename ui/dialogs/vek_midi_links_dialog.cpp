// The two MIDI link dialogs: the list of a document's links and the editor of one link.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "modular/parameter.h"
#include "ui/dialogs/midi_controller_names.h"
#include "ui/dialogs/vek_dialog_support.h"
#include "ui/dialogs/vek_midi_links.h"
#include "ui/resources/lyrant_dialog_ids.h"

namespace {

constexpr int kTickEvery = 8;

// --- The editor of one link ---

void ShowValue(HWND dialog, const VekMidiLinkEdit& model, int track_bar, int text) {
  // The position is read from the control, so the bar must have its range and position before this
  // is called.
  const int position = static_cast<int>(SendDlgItemMessageA(dialog, track_bar, TBM_GETPOS, 0, 0));
  SetDlgItemTextA(dialog, text, model.FormatValue(position).c_str());
}

void InitializeEditor(HWND dialog, const VekMidiLinkEdit& model) {
  SetWindowTextA(dialog, model.add_mode ? "Add MIDI Link" : "Edit MIDI Link");
  SetDlgItemTextA(dialog, IDC_LINK_PARAMETER, model.label.c_str());
  for (int index = 0; index < kMidiControllerListEntries; ++index) {
    // The entry text is a temporary that lives until the end of this statement. That is long
    // enough, as SendDlgItemMessageA returns only after the list has handled the string.
    SendDlgItemMessageA(dialog, IDC_LINK_CONTROLLER, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(midi_controller_entry_text(index).c_str()));
  }
  // "Default" goes in ahead of 1 to 16, making 17 entries. Their order has to match
  // midi_channel_to_entry and midi_entry_to_channel, which translate between list index and
  // channel.
  SendDlgItemMessageA(dialog, IDC_LINK_CHANNEL, CB_ADDSTRING, 0,
                      reinterpret_cast<LPARAM>("Default"));
  for (int channel = 1; channel <= 16; ++channel) {
    SendDlgItemMessageA(dialog, IDC_LINK_CHANNEL, CB_ADDSTRING, 0,
                        reinterpret_cast<LPARAM>(std::to_string(channel).c_str()));
  }
  // The selection can be set only after the entries exist. An index of -1 leaves the list without
  // a selection, the case StoreEditor handles.
  SendDlgItemMessageA(dialog, IDC_LINK_CONTROLLER, CB_SETCURSEL,
                      midi_controller_to_entry(model.controller), 0);
  SendDlgItemMessageA(dialog, IDC_LINK_CHANNEL, CB_SETCURSEL, midi_channel_to_entry(model.channel),
                      0);
  const std::pair<int, int> bars[] = {{IDC_LINK_MINIMUM, model.minimum_position},
                                      {IDC_LINK_MAXIMUM, model.maximum_position}};
  for (const auto& [bar, position] : bars) {
    // The range must be set before the position: a track bar starts with 0..100 and would clamp a
    // position of 127 to 100.
    SendDlgItemMessageA(dialog, bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 127));
    SendDlgItemMessageA(dialog, bar, TBM_SETTICFREQ, kTickEvery, 0);
    SendDlgItemMessageA(dialog, bar, TBM_SETPOS, TRUE, position);
  }
  ShowValue(dialog, model, IDC_LINK_MINIMUM, IDC_LINK_MINIMUM_TEXT);
  ShowValue(dialog, model, IDC_LINK_MAXIMUM, IDC_LINK_MAXIMUM_TEXT);
}

// A list without a selection (a value the list cannot show) keeps the value it was opened with.
void StoreEditor(HWND dialog, VekMidiLinkEdit& model) {
  // CB_GETCURSEL answers CB_ERR (-1) when nothing is selected; a negative result of the conversion
  // leaves the model's field alone.
  const int controller = midi_entry_to_controller(
      static_cast<int>(SendDlgItemMessageA(dialog, IDC_LINK_CONTROLLER, CB_GETCURSEL, 0, 0)));
  if (controller >= 0) model.controller = controller;
  const int channel = midi_entry_to_channel(
      static_cast<int>(SendDlgItemMessageA(dialog, IDC_LINK_CHANNEL, CB_GETCURSEL, 0, 0)));
  if (channel >= 0) model.channel = channel;
  // An unmoved bar returns the position it was given, which lets VekMidiLinks::Edit recognise an
  // untouched range.
  model.minimum_position =
      static_cast<int>(SendDlgItemMessageA(dialog, IDC_LINK_MINIMUM, TBM_GETPOS, 0, 0));
  model.maximum_position =
      static_cast<int>(SendDlgItemMessageA(dialog, IDC_LINK_MAXIMUM, TBM_GETPOS, 0, 0));
}

INT_PTR CALLBACK EditLinkProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* model = vek_dialog_model<VekMidiLinkEdit>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      InitializeEditor(dialog, *model);
      return TRUE;
    case WM_HSCROLL:
      // Both bars report through the same message, and lparam holds the handle of the one that
      // moved.
      if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_LINK_MINIMUM)) {
        ShowValue(dialog, *model, IDC_LINK_MINIMUM, IDC_LINK_MINIMUM_TEXT);
      } else if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_LINK_MAXIMUM)) {
        ShowValue(dialog, *model, IDC_LINK_MAXIMUM, IDC_LINK_MAXIMUM_TEXT);
      }
      return TRUE;
    case WM_COMMAND:
      return vek_dialog_ok_cancel(dialog, wparam, [&] {
        // Until this point the controls' values have not been written to the model; dragging a bar
        // only refreshes its text.
        StoreEditor(dialog, *model);
        return true;
      });
    default:
      return FALSE;
  }
}

// --- The list of links ---

HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_LINKS_LIST); }

// The search begins after row -1 and continues after the last hit, so the rows come out in
// ascending order. RemoveSelected depends on that.
std::vector<int> SelectedRows(HWND dialog) {
  std::vector<int> rows;
  for (int row = ListView_GetNextItem(List(dialog), -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(List(dialog), row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  return rows;
}

// Rows and entries drift apart as the list is sorted or rows are deleted, so the entry index
// travels in the row's lParam. With entries 0, 1 and 2 shown, deleting row 0 makes row 0 stand for
// entry 1.
size_t EntryOfRow(HWND dialog, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  ListView_GetItem(List(dialog), &item);
  return static_cast<size_t>(item.lParam);
}

// The array is not const because the list-view macro takes a writable char pointer. The control
// copies the text, so the strings may end with this function.
void SetRowTexts(HWND dialog, int row, const VekMidiLinks& links, size_t entry) {
  std::string texts[] = {links.GetLabel(entry), links.GetControllerText(entry),
                         links.GetChannelText(entry)};
  for (int column = 0; column < 3; ++column) {
    ListView_SetItemText(List(dialog), row, column, texts[column].data());
  }
}

// Removal works on several rows, editing on exactly one. Code that changes the rows or the
// selection calls this to keep the buttons in step.
void UpdateButtons(HWND dialog) {
  const size_t selected = SelectedRows(dialog).size();
  EnableWindow(GetDlgItem(dialog, IDC_LINKS_REMOVE), selected >= 1);
  EnableWindow(GetDlgItem(dialog, IDC_LINKS_EDIT), selected == 1);
}

void InitializeList(HWND dialog, const VekMidiLinks& links) {
  HWND list = List(dialog);
  ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
  const std::pair<const char*, int> columns[] = {
      {"Parameter Name", 230}, {"Controller", 90}, {"Channel", 90}};
  for (int column = 0; column < 3; ++column) {
    LVCOLUMNA description = {};
    description.mask = LVCF_TEXT | LVCF_WIDTH;
    description.pszText = const_cast<char*>(columns[column].first);
    description.cx = columns[column].second;
    ListView_InsertColumn(list, column, &description);
  }
  int row = 0;
  for (size_t entry = 0; entry < links.GetCount(); ++entry) {
    // Removed entries take no row, so the two counters can differ: with entry 1 of three removed,
    // rows 0 and 1 carry entries 0 and 2.
    if (links.IsRemoved(entry)) continue;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = static_cast<LPARAM>(entry);
    // The row must exist before SetRowTexts can fill its cells, so it is inserted with nothing but
    // its entry index.
    ListView_InsertItem(list, &item);
    SetRowTexts(dialog, row++, links, entry);
  }
  UpdateButtons(dialog);
}

struct SortContext {
  HWND list;
  int column;
};

// While the list sorts, it answers only LVM_GETITEM reliably.
std::string CellText(const SortContext& context, LPARAM row) {
  // At most 255 characters of a cell take part in sorting; texts that differ only after that
  // compare as equal.
  char text[256] = {};
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = static_cast<int>(row);
  item.iSubItem = context.column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ListView_GetItem(context.list, &item);
  // The control may point pszText at its own storage instead of filling the buffer, so the result
  // is read through the item.
  return item.pszText ? item.pszText : "";
}

// ListView_SortItemsEx passes the current row numbers and not the lParam values, so the texts can
// be fetched by row. The comparison is bytewise: "10" sorts before "7", and capitals before small
// letters.
int CALLBACK CompareRows(LPARAM first, LPARAM second, LPARAM context_data) {
  const auto& context = *reinterpret_cast<const SortContext*>(context_data);
  return strcmp(CellText(context, first).c_str(), CellText(context, second).c_str());
}

void EditSelected(HWND dialog, VekMidiLinks& links) {
  const std::vector<int> rows = SelectedRows(dialog);
  // A double click on an empty part of the list arrives here with nothing selected.
  if (rows.empty()) return;
  const size_t entry = EntryOfRow(dialog, rows.front());
  // The row's texts are fetched again only if the entry changed. Sorting is not repeated, so the
  // row stays where it is.
  if (links.Edit(entry)) SetRowTexts(dialog, rows.front(), links, entry);
  SetFocus(dialog);
}

void RemoveSelected(HWND dialog, VekMidiLinks& links) {
  std::vector<int> rows = SelectedRows(dialog);
  // From the last: deleting a row moves the ones after it.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    // The entry index is stored in the row, so it has to be read before the row is deleted.
    links.MarkRemoved(EntryOfRow(dialog, *row));
    ListView_DeleteItem(List(dialog), *row);
  }
  UpdateButtons(dialog);
}

INT_PTR OnListNotify(HWND dialog, VekMidiLinks& links, const NMHDR& header) {
  if (header.idFrom != IDC_LINKS_LIST) return FALSE;
  switch (header.code) {
    case LVN_COLUMNCLICK: {
      // The context may live on the stack because the sort finishes before the macro returns. For
      // a column click the header is the start of an NMLISTVIEW whose iSubItem is the clicked
      // column.
      SortContext context{List(dialog), reinterpret_cast<const NMLISTVIEW&>(header).iSubItem};
      ListView_SortItemsEx(List(dialog), &CompareRows, reinterpret_cast<LPARAM>(&context));
      return TRUE;
    }
    case NM_DBLCLK:
      UpdateButtons(dialog);
      EditSelected(dialog, links);
      return TRUE;
    case LVN_ITEMCHANGED:
    case LVN_KEYDOWN:
    case NM_CLICK:
      UpdateButtons(dialog);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK LinksProcedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* links = vek_dialog_model<VekMidiLinks>(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      InitializeList(dialog, *links);
      return TRUE;
    case WM_NOTIFY:
      return OnListNotify(dialog, *links, *reinterpret_cast<const NMHDR*>(lparam));
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_LINKS_EDIT:
          EditSelected(dialog, *links);
          return TRUE;
        case IDC_LINKS_REMOVE:
          RemoveSelected(dialog, *links);
          return TRUE;
        case IDC_LINKS_REMOVE_ALL:
          // This flags the entries hidden from view too and clears the rows; the document keeps
          // its links until Apply.
          links->MarkAllRemoved();
          ListView_DeleteAllItems(List(dialog));
          UpdateButtons(dialog);
          return TRUE;
        default:
          return vek_dialog_ok_cancel(dialog, wparam, [&] {
            links->Apply();
            return true;
          });
      }
    default:
      return FALSE;
  }
}

}  // namespace

bool VekMidiLinkEdit::Run(bool add, const std::string& text, int controller_value,
                          int channel_value, int minimum, int maximum, const Parameter* parameter) {
  // The fields are filled before the dialog starts because InitializeEditor reads them from the
  // model.
  add_mode = add;
  label = text;
  controller = controller_value;
  channel = channel_value;
  minimum_position = minimum;
  maximum_position = maximum;
  // The editor keeps its own clone, independent of the caller's object. A null parameter also
  // drops the formatter of an earlier run, so FormatValue falls back to plain numbers.
  formatter_.reset(parameter ? parameter->Clone() : nullptr);
  return vek_run_dialog(owner_, "IDD_DLG_EDIT_MIDI_LINK", &EditLinkProcedure, this) == IDOK;
}

bool VekMidiLinks::Run() {
  // The dialog's result is not needed: on confirmation the procedure has already called Apply.
  vek_run_dialog(owner_, "IDD_DLG_MIDI_LINKS", &LinksProcedure, this);
  return true;
}
