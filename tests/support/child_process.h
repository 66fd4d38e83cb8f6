#pragma once
// Runs a program of the build as a separate process and collects what it printed, for tests
// that need a fresh process (state that must survive being saved and loaded elsewhere). Windows
// build only: the program runs beside the test under the same Wine.

#ifdef _WIN32

#include <windows.h>

#include <string>
#include <vector>

struct ChildResult {
  bool started = false;
  DWORD exit_code = 0;
  std::string output;  // standard output and standard error, interleaved
};

namespace child_process_detail {
inline std::wstring Wide(const std::string& utf8) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(size > 0 ? static_cast<size_t>(size) : 1u, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], size);
  wide.resize(wide.size() - 1);
  return wide;
}

// One argument as the C runtime of the child splits the command line back.
inline void AppendQuoted(std::wstring& line, const std::wstring& argument) {
  line += L'"';
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The command line that starts the program (UTF-8 path) with the arguments.
inline std::wstring CommandLine(const std::string& program,
                                const std::vector<std::string>& arguments) {
  std::wstring line;
  AppendQuoted(line, Wide(program));
  for (const std::string& argument : arguments) {
    line += L' ';
    AppendQuoted(line, Wide(argument));
  }
  return line;
}

// Starts the command line with its standard output and error on the handle (inherited).
inline bool StartWithOutput(std::wstring line, HANDLE output, PROCESS_INFORMATION* process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  *process = PROCESS_INFORMATION{};
  return CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        process) != 0;
}
}  // namespace child_process_detail

// Runs the program (UTF-8 path) with the arguments and waits for it to end.
inline ChildResult run_child_process(const std::string& program,
                                     const std::vector<std::string>& arguments) {
  using namespace child_process_detail;
  ChildResult result;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return result;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process{};
  result.started = StartWithOutput(CommandLine(program, arguments), write_end, &process);
  CloseHandle(write_end);
  if (result.started) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0) {
      result.output.append(buffer, count);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &result.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(read_end);
  return result;
}

#endif
