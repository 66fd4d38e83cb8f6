#pragma once
// Removes what a test wrote under a product key of its own: both hives' keys of the product (the
// Windows registry outlives the test program; the native one lives in memory).

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

inline void remove_test_product_keys(const std::string& product_key) {
#ifdef _WIN32
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY parent;
    if (RegOpenKeyExA(root, "software\\Orvanel", 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &parent) ==
        ERROR_SUCCESS) {
      RegDeleteTreeA(parent, product_key.c_str());
      RegCloseKey(parent);
    }
  }
#else
  (void)product_key;
#endif
}
