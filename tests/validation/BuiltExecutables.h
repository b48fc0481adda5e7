// The built executables and the one-validation child option, for end-to-end tests.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "tests/support/ChildProcess.h"

inline std::vector<std::string> Managers() {
  std::vector<std::string> result;
  std::stringstream list(QB_MANAGER_LIST);
  for (std::string item; std::getline(list, item, ',');) result.push_back(item);
  return result;
}

inline std::string Executable(const std::string& manager) { return BinPath("quillbar-vu-" + manager); }

// Line n (from 1) of the executable's --version.
inline std::string VersionLine(const std::string& manager, int n) {
  std::istringstream lines(RunChild({Executable(manager), "--version"}).Stdout);
  std::string line;
  for (int i = 0; i < n; ++i) std::getline(lines, line);
  return line;
}

// Runs one validation in the manager's executable, as the runner's child.
inline TChildResult RunValidationChildOf(const std::string& manager, const std::string& validation,
                                         const std::string& seed = "0", const std::vector<std::string>& env = {}) {
  return RunChild({Executable(manager), "--validation-child", validation, seed}, env);
}

inline TProcessOutcome AsProcessOutcome(const TChildResult& r) { return {false, r.ExitCode, r.Signal, r.Stdout}; }
