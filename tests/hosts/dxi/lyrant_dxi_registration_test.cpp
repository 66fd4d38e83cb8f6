// LyrantDXi.dll registered and unregistered by the system's own regsvr32, and what that leaves
// in the registry: the two classes as servers of the DLL, the filter with the filter mapper, and
// the key under which DXi hosts find their soft synths.
#include <gtest/gtest.h>

#include <string>

#include "tests/hosts/dxi/lyrant_dxi_rig.h"

namespace {

std::wstring GuidText(REFGUID guid) {
  wchar_t text[64];
  StringFromGUID2(guid, text, 64);
  return text;
}

// Runs regsvr32 silently on the plug-in; its exit code.
DWORD RunRegsvr32(bool unregister) {
  std::string line = "regsvr32.exe /s ";
  if (unregister) line += "/u ";
  line += std::string("\"") + LYRANT_DXI_PLUGIN + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 0xFFFFFFFF;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return exit_code;
}

bool KeyExists(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

// A string value under HKEY_CLASSES_ROOT; "<none>" when it is not there.
std::string Value(const std::wstring& key, const char* name) {
  char data[1024] = {};
  DWORD size = sizeof data;
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return "<none>";
  }
  DWORD type = 0;
  const LONG result =
      RegQueryValueExA(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  return result == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : "<none>";
}

int SubKeyCount(const std::wstring& name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return -1;
  DWORD count = 0;
  RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  return static_cast<int>(count);
}

TEST(LyrantDxiRegistrationTest, Regsvr32RegistersTheSoftSynthAndTakesEverythingOutAgain) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const std::wstring filter = GuidText(CLSID_LyrantDxiFilter);
  const std::wstring page = GuidText(CLSID_LyrantDxiPropertyPage);
  const std::wstring soft_synth = L"MfxSoftSynths\\" + filter;
  // The filter mapper's entry in the category of DirectShow filters.
  const std::wstring mapped =
      L"CLSID\\{083863F1-70DE-11D0-BD40-00A0C911CE86}\\Instance\\" + filter;

  // Registering twice leaves one registration.
  ASSERT_EQ(RunRegsvr32(false), 0u);
  ASSERT_EQ(RunRegsvr32(false), 0u);
  EXPECT_EQ(Value(L"CLSID\\" + filter, nullptr), "KIV Lyrant ZR-3");
  EXPECT_EQ(Value(L"CLSID\\" + page, nullptr), "KIV Lyrant ZR-3 Properties");
  for (const std::wstring& clsid : {filter, page}) {
    const std::wstring server = L"CLSID\\" + clsid + L"\\InprocServer32";
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, Value(server, nullptr).c_str(), -1,
                             LYRANT_DXI_PLUGIN, -1),
              CSTR_EQUAL)
        << Value(server, nullptr);
    EXPECT_EQ(Value(server, "ThreadingModel"), "Both");
  }
  EXPECT_TRUE(KeyExists(mapped));
  EXPECT_EQ(Value(soft_synth, "Description"), "KIV Lyrant ZR-3");
  EXPECT_EQ(Value(soft_synth, "HelpFilePath"), "");
  EXPECT_EQ(Value(soft_synth, "HelpFileTopic"), "");
  EXPECT_EQ(SubKeyCount(L"MfxSoftSynths"), 1);
  EXPECT_FALSE(KeyExists(L"MfxSoftSynths\\" + page));

  // A host finds and makes the filter through COM now.
  IBaseFilter* made = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_LyrantDxiFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             reinterpret_cast<void**>(&made)),
            S_OK);
  release(made);
  IPropertyPage* property_page = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_LyrantDxiPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IPropertyPage, reinterpret_cast<void**>(&property_page)),
            S_OK);
  release(property_page);
  CoFreeUnusedLibraries();

  // Keys a user added below the soft synth's go with it.
  HKEY added = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (soft_synth + L"\\Added\\Deeper").c_str(), 0,
                            nullptr, 0, KEY_WRITE, nullptr, &added, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(added);
  ASSERT_EQ(RunRegsvr32(true), 0u);
  for (const std::wstring& gone : {soft_synth, L"CLSID\\" + filter, L"CLSID\\" + page, mapped}) {
    EXPECT_FALSE(KeyExists(gone)) << std::string(gone.begin(), gone.end());
  }
  // Unregistering what is not registered changes nothing and fails nothing.
  EXPECT_EQ(RunRegsvr32(true), 0u);
  CoUninitialize();
}

}  // namespace
