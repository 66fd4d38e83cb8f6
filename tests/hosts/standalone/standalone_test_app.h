#pragma once
// The standalone program's application for tests: the program's own classes with an identity
// of the test's (settings and user library apart from every other test), synths of a fixed seed,
// and a record of the program changes it applied.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "hosts/standalone/prepatched_standalone_registry.h"
#include "hosts/standalone/vek_standalone.h"

class StandaloneTestRegistry : public PrepatchedStandaloneRegistry {
 public:
  // A fresh identity; with the unique part of an earlier one, that one's settings and library.
  explicit StandaloneTestRegistry(const std::string& unique = NewUnique(),
                                  const std::string& installation = DefaultInstallation());
  ~StandaloneTestRegistry() override;

  static std::string NewUnique();
  // The build tree's folder of the shipped library (none in the concurrency tree).
  static std::string DefaultInstallation();

  // The settings and the user's folder stay for a later object of the identity.
  void KeepOnExit() { keep_ = true; }
  const std::string& GetUnique() const { return unique_; }
  std::string UserLibraryPath() const;

 private:
  std::string unique_;
  bool keep_ = false;
};

class TestStandalone : public VekStandalone {
 public:
  static constexpr uint32_t kSeed = 7;

  SynthDocument* CreateDocument() override;
  // The program's window (none in the native build).
  VekWindowStandalone* CreateMainWindow() override;
  void OnProgramChange(int channel, int program) override;

  using VekStandalone::StartApplication;

  uint32_t seed = kSeed;
  // Channel and program of each change applied, in order.
  std::vector<std::pair<int, int>> program_changes;
};
