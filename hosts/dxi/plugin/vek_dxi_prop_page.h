#pragma once
// The filter's property page: a dialog the host places in its page frame, with the editor
// window inside. The editor lives from the dialog's creation to its destruction; the filter
// outlives any number of openings, and the page holds a reference on it meanwhile.

#include <windows.h>
#include <ocidl.h>

#include "hosts/dxi/base/unknown.h"

class PrepatchedFilterDXi;
class PrepatchedWindowDXi;

// The dialog template of the page.
constexpr int kDxiPropPageDialog = 200;
// The page's size without a filter.
constexpr int kDxiEmptyPageWidth = 770;
constexpr int kDxiEmptyPageHeight = 517;

class CVek_dxiPropPage : public CUnknown, public IPropertyPage {
 public:
  explicit CVek_dxiPropPage(IUnknown* outer);
  ~CVek_dxiPropPage() override;

  DXI_DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID iid, void** object) override;

  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT command) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR help_folder) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

  // The dialog's messages once it knows its page.
  INT_PTR OnDialogMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

  HWND Dialog() const { return dialog_; }
  PrepatchedWindowDXi* EditorWindow() const { return editor_; }

 private:
  void CreateEditorWindow();
  void DestroyEditorWindow();
  void ReleaseFilter();

  HWND dialog_ = nullptr;
  IPropertyPageSite* site_ = nullptr;
  IUnknown* filter_reference_ = nullptr;
  PrepatchedFilterDXi* filter_ = nullptr;
  PrepatchedWindowDXi* editor_ = nullptr;
  bool dirty_ = false;
};

// The help file of a module: its path with the last three characters replaced by "HLP"; false
// for a path too short.
bool dxi_help_file_path(const wchar_t* module_path, wchar_t* help_path, size_t capacity);
