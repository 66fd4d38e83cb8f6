#pragma once
// The key under which DXi hosts find the soft synths of a system: "MfxSoftSynths\{class id}"
// under HKEY_CLASSES_ROOT, with the synth's description and an empty help file and topic.

#include <windows.h>

// Writes the key with its three values; the first failure is answered.
HRESULT dxi_write_soft_synth_key(REFCLSID clsid, const wchar_t* name);
// Deletes the key with every key below it; a key that is not there is left alone (S_OK).
HRESULT dxi_delete_soft_synth_key(REFCLSID clsid);
// Deletes a key and everything below it; a key that cannot be opened is left alone.
LONG dxi_delete_key_tree(HKEY parent, const wchar_t* name);
