#pragma once
// The filter class the DLL creates: the DXi filter with the instrument's documents and its
// editor window.

#include "hosts/dxi/filter/filter.h"

class PrepatchedWindowDXi;

class PrepatchedFilterDXi : public CFilter {
 public:
  using CFilter::CFilter;

  SynthDocument* CreateDocument() override;
  SIZE GetEditorSize() override;
  // A new editor window on the filter's application, not yet opened.
  PrepatchedWindowDXi* CreateMainWindow();
};

// The class factory's create functions: the filter (started at once; E_UNEXPECTED when it cannot
// start) and its property page.
CUnknown* dxi_create_filter_instance(IUnknown* outer, HRESULT* result);
CUnknown* dxi_create_property_page(IUnknown* outer, HRESULT* result);
