#include <windows.h>
#include <rpc.h>

#include "kiv/platform/kiv_platform_services.h"

// --- Code page -------------------------------------------------------------------------------

bool kiv_platform_ansi_to_wide(const std::string& ansi, std::u16string* wide) {
  wide->clear();
  const int length = static_cast<int>(ansi.size());
  if (length == 0) return true;
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
  if (units <= 0) return false;
  std::u16string result(static_cast<size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, ansi.data(), length,
                          reinterpret_cast<wchar_t*>(&result[0]), units) != units) {
    return false;
  }
  *wide = std::move(result);
  return true;
}

std::string kiv_platform_wide_unit_to_ansi(char16_t unit) {
  const wchar_t wide = static_cast<wchar_t>(unit);
  char bytes[8];
  const int count = WideCharToMultiByte(CP_ACP, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr);
  return count > 0 ? std::string(bytes, static_cast<size_t>(count)) : std::string();
}

// --- Names -----------------------------------------------------------------------------------

std::string kiv_platform_new_uuid_text() {
  UUID uuid;
  UuidCreate(&uuid);
  RPC_CSTR text = nullptr;
  if (UuidToStringA(&uuid, &text) != RPC_S_OK || !text) return std::string();
  std::string result(reinterpret_cast<const char*>(text));
  RpcStringFreeA(&text);
  return result;
}

int kiv_platform_collate_compare(const std::string& a, const std::string& b) {
  switch (CompareStringA(LOCALE_USER_DEFAULT, 0, a.c_str(), static_cast<int>(a.size()),
                         b.c_str(), static_cast<int>(b.size()))) {
    case CSTR_LESS_THAN: return -1;
    case CSTR_GREATER_THAN: return 1;
    default: return 0;
  }
}
