#pragma once
// Runs the built host program on the built plug-in as a process of its own (Windows build).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"

// A file of the test's temporary folder, named for the test program's own use.
inline std::string HostRunTempPath(const std::string& prefix, const std::string& name) {
  return ::testing::TempDir() + prefix + name;
}

// The statistics lines of a run (from "frames" on).
inline std::string HostRunReport(const ChildResult& run) {
  const size_t at = run.output.find("frames ");
  return at == std::string::npos ? std::string() : run.output.substr(at);
}

// host PLUGIN arguments...
inline ChildResult RunHostProgram(const std::vector<std::string>& arguments) {
  std::vector<std::string> all = {LYRANT_VST_PLUGIN};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return run_child_process(LYRANT_HOST_PROGRAM, all);
}
