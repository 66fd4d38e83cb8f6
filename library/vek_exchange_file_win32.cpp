#include <windows.h>
#include <zlib.h>

#include "library/vek_exchange_file.h"

void* vek_gzopen_for_reading(const std::string& path) {
  // zlib's narrow open takes the ANSI code page; the wide one takes every name.
  const int length = static_cast<int>(path.size());
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length,
                                        nullptr, 0);
  if (units <= 0) return nullptr;
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, &wide[0], units);
  return gzopen_w(wide.c_str(), "rb");
}
