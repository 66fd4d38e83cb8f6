/*
 * Adapts the instrument's window to life inside the property page: it supplies the DXi document,
 * parameter and toolbar objects and opens the window as a child of the page's dialog. Open must
 * succeed before the window is used; when it fails, the caller destroys and deletes the object.
 */
#include "hosts/dxi/plugin/vek_window_dxi.h"

#include "hosts/dxi/app/vek_parameter_set_dxi.h"
#include "kiv/gui/kiv_menu.h"
#include "library/vek_db.h"
#include "library/vek_db_tree.h"
#include "ui/commands/vek_command_id.h"
#include "ui/dialogs/vek_about_dialog.h"
#include "ui/document/lyrant_document_ui.h"
#include "ui/sprites/lyrant_sprites.h"
#include "ui/toolbar/prepatched_toolbar.h"
#include "vek/synth_document.h"
#include "vek/vek.h"

namespace {

constexpr char kWindowTitle[] = "Lyrant ZR-3";
// The About box's credit kind and logo flag that show neither.
constexpr int kNoCredit = 2;
constexpr int kNoLogo = 2;

}  // namespace

bool VekWindowDXi::DoCommand(int command_id) {
  if (command_id == ID_HELP_ABOUT) {
    VekAboutDialog(GetHandle(), kNoCredit, kNoLogo).DoModal();
    return true;
  }
  return VekWindow::DoCommand(command_id);
}

KivDbRowPtr VekWindowDXi::GetInstrumentRow() {
  // Without a database the row is empty; otherwise it is the first instrument in the tree.
  VekDb* database = GetDatabase();
  if (!database) return KivDbRowPtr();
  return database->Tree().GetFirstOfType(VekDbTree::eInstrument);
}

VekParameterSetUI* VekWindowDXi::CreateParameterSetUi(SynthDocument* document) {
  // The document must not be null. The new object is attached to this window before it is handed
  // back.
  auto* ui = new VekParameterSetUIDXi(document->GetParameterSet(), vek_);
  ui->Attach(this);
  return ui;
}

SynthDocumentUi* PrepatchedWindowDXi::CreateDocumentUi() { return new LyrantDocumentUi(); }

KivToolbar* PrepatchedWindowDXi::CreateToolbar() {
  return new PrepatchedPluginToolbar(LyrantSprites::Instance());
}

bool PrepatchedWindowDXi::Open(HWND parent) {
  const KivSize size = VekWindow::DefaultEditorSize();
  if (!Create(parent, kWindowTitle, size, nullptr, nullptr, KivBackground(KivBackground::kFace))) {
    return false;
  }
  auto* menu_bar = new KivMenuBar();
  menu_bar->Load("IDR_PLUGIN_MENU", "IDR_ACCELERATOR");
  SetMenuBar(menu_bar);
  // Kept for GetAccelerators only, so this class never deletes it.
  menu_bar_ = menu_bar;
  Show(true);
  Resize(size, false);
  // A failure here leaves the window created and shown, so false does not mean that there is
  // nothing to destroy.
  if (!Initialize(GetDxiVek()->GetDatabase(), false)) return false;
  ShowBrowser();
  return true;
}

HACCEL PrepatchedWindowDXi::GetAccelerators() const {
  // Null until Open has attached the menu bar.
  return menu_bar_ ? menu_bar_->GetAcceleratorTable() : nullptr;
}
