/*
 * Turns the process arguments into UTF-8 strings, and steps through them so that an option can
 * consume the argument after it as text or as a bounded integer. Failures come back as false with
 * a message.
 */
#include "tools/render/command_line.h"

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>
#endif

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> args;
#ifdef _WIN32
  int count = 0;
  // Windows splits its own wide command line here, so argc and argv go unused.
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 1; wide && i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(size > 0 ? static_cast<size_t>(size) : 1u, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, &arg[0], size, nullptr, nullptr);
    // The length of -1 made the size count the terminating null: "abc" converts to 4 bytes and is
    // cut back to 3.
    arg.resize(arg.size() - 1);
    args.push_back(arg);
  }
  LocalFree(wide);
#else
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
  return args;
}

bool parse_whole_number(const std::string& text, long long low, long long high, long long* value) {
  // At most 12 characters fit a long long with ease.
  if (text.empty() || text.size() > 12) return false;
  char* end = nullptr;
  errno = 0;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

bool CommandLineWalker::Next() {
  // The first call stays on index 0.
  if (started_) ++index_;
  started_ = true;
  return index_ < args_.size();
}

bool CommandLineWalker::Value(std::string* into, std::string* error) {
  if (index_ + 1 >= args_.size()) {
    *error = Current() + " needs a value";
    return false;
  }
  *into = args_[++index_];
  return true;
}

bool CommandLineWalker::Number(long long low, long long high, long long* into, std::string* error) {
  // Copied first, because Value moves Current() on to the value.
  const std::string option = Current();
  std::string text;
  if (!Value(&text, error)) return false;
  if (parse_whole_number(text, low, high, into)) return true;
  *error = option + " must be a whole number from " + std::to_string(low) + " to " +
           std::to_string(high) + ", not \"" + text + "\"";
  return false;
}
