#include "ui/browser/vek_browser.h"

#include "ui/commands/vek_command_id.h"

bool VekBrowser::Create(KivActiveRect* parent, const KivPoint& position, const KivSize& size,
                        Vek* vek, VekDb* database, const KivDbRowPtr& instrument_row,
                        const char* name) {
  vek_ = vek;
  database_ = database;
  instrument_row_ = instrument_row;
  return KivActiveRect::Create(parent, &position, &size, nullptr, nullptr, 0, name,
                               KivBackground(KivBackground::kWindow));
}

bool VekBrowser::IsBrowserCommand(int command_id) {
  switch (command_id) {
    case ID_FILE_OPEN_PRESET:
    case ID_EDIT_DELETE:
    case ID_EDIT_CUT:
    case ID_EDIT_COPY:
    case ID_EDIT_PASTE:
    case ID_FILE_IMPORT:
    case ID_FILE_EXPORT:
    case ID_FILE_NEW_FOLDER:
    case ID_EDIT_INFO:
      return true;
    default:
      return false;
  }
}

bool VekBrowser::QueryCommand(int command_id, std::string& label, bool& checkable,
                              bool& checked) {
  if (IsBrowserCommand(command_id)) return false;
  return KivActiveRect::QueryCommand(command_id, label, checkable, checked);
}

bool VekBrowser::DoCommand(int command_id) {
  if (IsBrowserCommand(command_id)) return false;
  return KivActiveRect::DoCommand(command_id);
}

void VekBrowser::RevealRow(const KivDbRowPtr& row) {
  if (row) revealed_row_id_ = row->GetId();
}
