#pragma once
// A program of the build started as a process of its own, for tests that run several processes
// at once on one file: it runs beside the test (natively, or under the same Wine) with what it
// prints going to a file, and Wait collects its exit code and output.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef _WIN32
#include "tests/support/child_process.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

class RunningProcess {
 public:
  // Starts the program (UTF-8 path); its standard output and error go to output_file.
  RunningProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& output_file)
      : output_file_(output_file) {
#ifdef _WIN32
    using namespace child_process_detail;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileW(Wide(output_file).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return;
    PROCESS_INFORMATION process{};
    started_ = StartWithOutput(CommandLine(program, arguments), output, &process);
    CloseHandle(output);
    if (started_) {
      CloseHandle(process.hThread);
      process_ = process.hProcess;
    }
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    started_ = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
#endif
  }

  ~RunningProcess() { Wait(); }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  bool Started() const { return started_; }

  // Waits for the end; the exit code (-1 when it never started or did not end normally).
  int Wait() {
    if (!started_ || waited_) return exit_code_;
    waited_ = true;
#ifdef _WIN32
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process_, &code)) exit_code_ = static_cast<int>(code);
    CloseHandle(process_);
#else
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) exit_code_ = WEXITSTATUS(status);
#endif
    return exit_code_;
  }

  // What it printed (complete once it has ended).
  std::string Output() const {
    std::ifstream in(output_file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string output_file_;
  bool started_ = false;
  bool waited_ = false;
  int exit_code_ = -1;
#ifdef _WIN32
  HANDLE process_ = nullptr;
#else
  pid_t pid_ = 0;
#endif
};
