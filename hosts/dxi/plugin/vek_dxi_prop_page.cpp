/*
 * Hosts the synth's editor window inside a COM property page. SetObjects finds the filter and
 * Activate makes the dialog; the editor needs both, so whichever call comes second creates it
 * through CreateEditorWindow. Dialog messages find the page through a pointer kept in the window's
 * user data, and WM_DESTROY takes the editor down along with the dialog. The filter makes the
 * editor, so the editor is destroyed before the filter reference is released.
 */
#include "hosts/dxi/plugin/vek_dxi_prop_page.h"

#include <cwchar>

#include "hosts/dxi/filter/dxi_class_ids.h"
#include "hosts/dxi/plugin/dxi_module.h"
#include "hosts/dxi/plugin/prepatched_filter_dxi.h"
#include "hosts/dxi/plugin/vek_window_dxi.h"
#include "kiv/core/kiv_diagnostics.h"

namespace {

constexpr wchar_t kPageTitle[] = L"Lyrant ZR-3";
constexpr ULONG kTitleBytes = 256;

// WM_INITDIALOG carries the page pointer that Activate passed to CreateDialogParamW; it is stored
// in the window so that later messages can find their page. Messages sent before it, such as
// WM_SETFONT, find no page and stop here.
INT_PTR CALLBACK dxi_prop_page_dialog_proc(HWND dialog, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    if (!lparam) return TRUE;
    SetWindowLongPtrW(dialog, GWLP_USERDATA, lparam);
  }
  auto* page = reinterpret_cast<CVek_dxiPropPage*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
  if (!page) return TRUE;
  return page->OnDialogMessage(dialog, message, wparam, lparam);
}

}  // namespace

bool dxi_help_file_path(const wchar_t* module_path, wchar_t* help_path, size_t capacity) {
  // A null path counts as length 0 and fails the check below. "C:\a.dll" has 8 characters: the
  // first 5 are kept, HLP follows, and the terminator makes it 9, so a capacity of 8 is refused.
  const size_t length = module_path ? std::wcslen(module_path) : 0;
  if (length < 3 || length + 1 > capacity) return false;
  std::wmemcpy(help_path, module_path, length - 3);
  std::wmemcpy(help_path + length - 3, L"HLP", 3);
  help_path[length] = L'\0';
  return true;
}

CVek_dxiPropPage::CVek_dxiPropPage(IUnknown* outer) : CUnknown(L"Vek_dxiPropPage", outer) {}

CVek_dxiPropPage::~CVek_dxiPropPage() {
  // DestroyWindow sends WM_DESTROY before it returns, so OnDialogMessage has already deleted the
  // editor when the filter is released on the next line.
  if (dialog_) DestroyWindow(dialog_);
  ReleaseFilter();
  if (site_) site_->Release();
}

HRESULT CVek_dxiPropPage::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IPropertyPage)) {
    // The class has two bases, so the cast is needed to hand out the address of the IPropertyPage
    // part.
    return GetInterface(static_cast<IPropertyPage*>(this), object);
  }
  if (IsEqualIID(iid, IID_IUnknown)) return CUnknown::NonDelegatingQueryInterface(iid, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// A site is accepted only while none is held, and null only while one is held. Replacing a site
// therefore takes two calls, null first; anything else answers E_UNEXPECTED.
HRESULT CVek_dxiPropPage::SetPageSite(IPropertyPageSite* site) {
  if (site && !site_) {
    site_ = site;
    site_->AddRef();
    return S_OK;
  }
  if (!site && site_) {
    site_->Release();
    site_ = nullptr;
    return S_OK;
  }
  return E_UNEXPECTED;
}

HRESULT CVek_dxiPropPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  if (!rect) return E_POINTER;
  if (dialog_) return E_UNEXPECTED;
  // WM_INITDIALOG runs inside this call, so dialog_ is set and the editor, if there is a filter,
  // is already open when it returns.
  const HWND dialog =
      CreateDialogParamW(dxi_module(), MAKEINTRESOURCEW(kDxiPropPageDialog), parent,
                         dxi_prop_page_dialog_proc, reinterpret_cast<LPARAM>(this));
  if (!dialog) return E_OUTOFMEMORY;
  dialog_ = dialog;
  // Move and Show both refuse to work without dialog_, so they come after it is set. With an
  // editor open only the rectangle's position counts, since WM_WINDOWPOSCHANGING puts the editor's
  // size back.
  Move(rect);
  Show(SW_SHOWNORMAL);
  return S_OK;
}

HRESULT CVek_dxiPropPage::Deactivate() {
  if (!dialog_) return E_UNEXPECTED;
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  return S_OK;
}

HRESULT CVek_dxiPropPage::GetPageInfo(PROPPAGEINFO* info) {
  if (!info) return E_POINTER;
  // The caller owns the title and frees it with CoTaskMemFree, so it must come from the COM task
  // allocator.
  auto* title = static_cast<LPOLESTR>(CoTaskMemAlloc(kTitleBytes));
  if (!title) return E_OUTOFMEMORY;
  // The limit is in characters, not bytes: 256 bytes hold 128 wide characters. The title is far
  // shorter, and wcsncpy fills the rest with zeros, which also terminates it.
  std::wcsncpy(title, kPageTitle, kTitleBytes / sizeof(wchar_t));
  info->cb = sizeof *info;
  info->pszTitle = title;
  if (filter_) {
    info->size = filter_->GetEditorSize();
  } else {
    info->size = SIZE{kDxiEmptyPageWidth, kDxiEmptyPageHeight};
  }
  info->pszDocString = nullptr;
  info->pszHelpFile = nullptr;
  info->dwHelpContext = 0;
  return S_OK;
}

// Takes the first object that answers as our filter and ignores the rest. When none does, or count
// is 0, the page is left without a filter and the call still succeeds.
HRESULT CVek_dxiPropPage::SetObjects(ULONG count, IUnknown** objects) {
  if (count > 0 && !objects) return E_POINTER;
  // A new set of objects: the editor of the old filter goes first.
  DestroyEditorWindow();
  ReleaseFilter();
  for (ULONG i = 0; i < count; ++i) {
    IUnknown* filter = nullptr;
    if (!objects[i] ||
        FAILED(objects[i]->QueryInterface(IID_LyrantDxiFilter, reinterpret_cast<void**>(&filter)))) {
      continue;
    }
    // Our own filter answers with its IBaseFilter: the page keeps that reference.
    filter_reference_ = filter;
    // The pointer is read as the IBaseFilter it really is, and static_cast then adjusts it to the
    // start of the filter object. filter_ adds no reference of its own: it is valid only while
    // filter_reference_ is held.
    filter_ = static_cast<PrepatchedFilterDXi*>(reinterpret_cast<IBaseFilter*>(filter));
    break;
  }
  // With no dialog yet, the editor waits for WM_INITDIALOG.
  if (dialog_ && filter_) CreateEditorWindow();
  return S_OK;
}

HRESULT CVek_dxiPropPage::Show(UINT command) {
  if (command != SW_HIDE && command != SW_SHOWNORMAL && command != SW_SHOW) return E_INVALIDARG;
  if (!dialog_) return E_UNEXPECTED;
  ShowWindow(dialog_, static_cast<int>(command));
  return S_OK;
}

HRESULT CVek_dxiPropPage::Move(LPCRECT rect) {
  if (!rect) return E_POINTER;
  if (!dialog_) return E_UNEXPECTED;
  MoveWindow(dialog_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
             TRUE);
  return S_OK;
}

HRESULT CVek_dxiPropPage::IsPageDirty() { return dirty_ ? S_OK : S_FALSE; }

HRESULT CVek_dxiPropPage::Apply() {
  dirty_ = false;
  return S_OK;
}

HRESULT CVek_dxiPropPage::Help(LPCOLESTR) {
  wchar_t module_path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(dxi_module(), module_path, MAX_PATH);
  // A path that does not fit is cut short and reported with the full buffer size, so a length of
  // MAX_PATH means failure too.
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  wchar_t help_path[MAX_PATH];
  if (!dxi_help_file_path(module_path, help_path, MAX_PATH)) return E_FAIL;
  return WinHelpW(dialog_, help_path, HELP_CONTENTS, 0) ? S_OK : E_FAIL;
}

// S_FALSE tells the host that the message was not used here, which is also the answer while there
// is no editor or no accelerator table.
HRESULT CVek_dxiPropPage::TranslateAccelerator(MSG* message) {
  if (!message) return E_POINTER;
  if (!editor_) return S_FALSE;
  const HACCEL accelerators = editor_->GetAccelerators();
  if (!accelerators) return S_FALSE;
  return TranslateAcceleratorW(editor_->GetHandle(), accelerators, message) ? S_OK : S_FALSE;
}

INT_PTR CVek_dxiPropPage::OnDialogMessage(HWND dialog, UINT message, WPARAM, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Activate has not received the handle yet, and CreateEditorWindow does nothing while
      // dialog_ is null.
      dialog_ = dialog;
      CreateEditorWindow();
      return TRUE;
    case WM_WINDOWPOSCHANGING:
      // Whatever size is asked for, the dialog keeps the editor's; without an editor the request
      // goes through unchanged.
      if (editor_) {
        auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
        position->cx = editor_->GetSize().width;
        position->cy = editor_->GetSize().height;
      }
      return FALSE;
    case WM_DESTROY:
      // The dialog's child windows still exist at this point, so the editor can close its own
      // window in order.
      DestroyEditorWindow();
      dialog_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void CVek_dxiPropPage::CreateEditorWindow() {
  // Called from both SetObjects and WM_INITDIALOG; the check on editor_ keeps a second editor from
  // being made.
  if (!filter_ || !dialog_ || editor_) return;
  PrepatchedWindowDXi* editor = filter_->CreateMainWindow();
  if (!editor || !editor->Open(dialog_)) {
    // Open can fail after its window was created, so the editor is destroyed as well as deleted.
    // The page then stays open, empty, and Activate still succeeds.
    if (editor) {
      editor->Destroy();
      delete editor;
    }
    kiv_error(nullptr, "Vek_dxiPropPage", __LINE__, "%s", kiv_text::kObjectInit);
    return;
  }
  // Set before the resize, because the WM_WINDOWPOSCHANGING it causes reads the size from editor_.
  editor_ = editor;
  const KivSize size = editor_->GetSize();
  SetWindowPos(dialog_, nullptr, 0, 0, size.width, size.height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  editor_->Show(true);
}

void CVek_dxiPropPage::DestroyEditorWindow() {
  if (!editor_) return;
  PrepatchedWindowDXi* editor = editor_;
  // Cleared first, so that a message arriving during the teardown finds no editor instead of a
  // half-destroyed one.
  editor_ = nullptr;
  editor->Destroy();
  delete editor;
}

void CVek_dxiPropPage::ReleaseFilter() {
  filter_ = nullptr;
  if (filter_reference_) filter_reference_->Release();
  filter_reference_ = nullptr;
}
