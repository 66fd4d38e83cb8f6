/*
 * Gives the filter its instrument-specific document, editor size and window, and provides the
 * creation functions for the filter and its property page. Both report failure through the result
 * pointer and then return null.
 */
#include "hosts/dxi/plugin/prepatched_filter_dxi.h"

#include <new>

#include "hosts/dxi/app/prepatched_dxi_registry.h"
#include "hosts/dxi/plugin/vek_dxi_prop_page.h"
#include "hosts/dxi/plugin/vek_window_dxi.h"
#include "vek/lyrant_document.h"

SynthDocument* PrepatchedFilterDXi::CreateDocument() {
  SynthDocument* document = new LyrantDocument();
  SeedDocument(document);
  return document;
}

SIZE PrepatchedFilterDXi::GetEditorSize() {
  const KivSize size = VekWindow::DefaultEditorSize();
  return SIZE{size.width, size.height};
}

PrepatchedWindowDXi* PrepatchedFilterDXi::CreateMainWindow() {
  return new (std::nothrow) PrepatchedWindowDXi(static_cast<Vek*>(this));
}

CUnknown* dxi_create_filter_instance(IUnknown* outer, HRESULT* result) {
  PrepatchedFilterDXi* filter = nullptr;
  try {
    // The settings of the process are made on first use, never while Windows loads the DLL.
    prepatched_dxi_registry();
    filter = new PrepatchedFilterDXi(outer, result);
    if (SUCCEEDED(*result)) *result = filter->Initialize();
  } catch (const std::bad_alloc&) {
    *result = E_OUTOFMEMORY;
  } catch (...) {
    *result = E_UNEXPECTED;  // nothing may escape into the host
  }
  // If the constructor throws, filter is still null and new has freed the memory. If Initialize
  // fails or throws, a built filter remains and is deleted here, so a failure code never comes
  // with an object.
  if (filter && FAILED(*result)) {
    delete filter;
    filter = nullptr;
  }
  return filter;
}

CUnknown* dxi_create_property_page(IUnknown* outer, HRESULT* result) {
  auto* page = new (std::nothrow) CVek_dxiPropPage(outer);
  if (!page) *result = E_OUTOFMEMORY;
  return page;
}
