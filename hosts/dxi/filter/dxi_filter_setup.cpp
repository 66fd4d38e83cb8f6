/*
 * Describes the filter to the registration code through static tables, so the returned pointer
 * stays valid after the call; both pins are given as audio with no particular subtype.
 */
#include "hosts/dxi/filter/dxi_filter_setup.h"

#include <uuids.h>

#include "hosts/dxi/filter/dxi_class_ids.h"

const AMOVIESETUP_FILTER* dxi_filter_setup() {
  static const REGPINTYPES kTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};
  static const REGFILTERPINS kPins[] = {
      {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL,
       const_cast<LPWSTR>(L"Output"), 1, kTypes},
      {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL,
       const_cast<LPWSTR>(L"Input"), 1, kTypes},
  };
  static const AMOVIESETUP_FILTER kSetup{&CLSID_LyrantDxiFilter, L"KIV Lyrant ZR-3", 0x200000, 2,
                                         kPins};
  return &kSetup;
}
