// The faults of the shim preloaded into the real executables (FaultShim.c), the
// validations each must fail, and what every build fails without a fault; shared by
// the quick suite and the long one.
#pragma once
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/validation/BuiltExecutables.h"
#include "validation/MMValidation.h"

struct TFaultRow {
  const char* Fault;
  std::vector<std::string> MustFail;
  std::vector<std::string> MustFailSlowly;  // the long suite's
};

inline const std::vector<TFaultRow>& FaultTable() {
  static const std::vector<TFaultRow> table = {
      {"misaligned-8", {"Validate18", "Validate32"}, {}},
      {"misaligned-2", {"Validate10", "Validate14", "Validate18", "Validate19", "Validate22", "Validate32"}, {}},
      {"realloc-keeps-4k", {"Validate11", "Validate12", "Validate22", "Validate26", "Validate28"}, {}},
      {"realloc-one-byte-short", {"Validate3", "Validate11", "Validate21", "Validate22", "Validate26"}, {}},
      {"overlapping", {"Validate2", "Validate7", "Validate8", "Validate9"}, {}},
      {"realloc-moves", {"Validate34", "Validate35", "Validate36", "Validate37", "Validate38"}, {}},
      {"calloc-no-zero", {"Validate4"}, {}},
      {"ignored-double-free", {"Validate15", "Validate16"}, {}},
      {"racy-realloc-copy", {"Validate28"}, {"Validate25"}},
      {"free-does-nothing", {"Validate15", "Validate16"}, {"Validate24"}},
      {"bogus-on-exhaustion", {"Validate13", "Validate29", "Validate30", "Validate31", "Validate33"}, {}},
  };
  return table;
}

// What a build fails with no fault, on Debian 12 (some of it not in every run).
inline std::set<std::string> KnownFailures(const std::string& manager) {
  const std::set<std::string> sameSizeMoves = {"Validate34", "Validate35", "Validate36", "Validate37", "Validate38"};
  std::set<std::string> known;
  if (manager == "glibc") known = {"Validate24", "Validate27"};
  if (manager == "jemalloc") known = {"Validate24", "Validate15", "Validate16", "Validate27"};
  if (manager == "tcmalloc") known = {"Validate15", "Validate16", "Validate27", "Validate32"};
  if (manager == "mimalloc") known = {"Validate15", "Validate16", "Validate27", "Validate32"};
  if (manager == "tbbmalloc") known = {"Validate24", "Validate15", "Validate16", "Validate32"};
  if (manager == "tcmalloc" || manager == "mimalloc") known.insert(sameSizeMoves.begin(), sameSizeMoves.end());
  return known;
}

// A command of the manager's executable with the shim preloaded and the fault named
// ("none": the shim passes every call through).
inline std::vector<std::string> UnderFault(const std::string& fault, const std::vector<std::string>& command) {
  std::vector<std::string> argv = {"/usr/bin/env", std::string("LD_PRELOAD=") + QB_FAULT_SHIM,
                                   "QUILLBAR_FAULT=" + fault};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// Runs one validation of the manager's executable through the runner and its child
// process, under the fault; returns the runner's failure entry ("" or "ValidateN;").
inline std::string FailureEntryUnderFault(const std::string& manager, const std::string& fault,
                                          const std::string& validation) {
  TMMValidation runner;
  runner.ChildCommand = UnderFault(fault, {Executable(manager), "--validation-child"});
  runner.RunValidation(validation, FindValidationProcedure(validation));
  return runner.FailedValidations;
}

// The names on a list run's "Failed Validations: " line.
inline std::set<std::string> FailedNamesOfListRun(const std::string& output) {
  std::set<std::string> names;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const std::string prefix = "Failed Validations: ";
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream entries(line.substr(prefix.size()));
    for (std::string name; std::getline(entries, name, ';');)
      if (!name.empty()) names.insert(name);
  }
  return names;
}
