// The machine's environment report beside the results file
// ("DEVazez_<compiler>.environment.json"): the processor and operating-system lines,
// the compiler, the address-space budget and the pauses of the runs, and each memory
// manager that recorded rows with the library that served its heap. Every run command
// keeps it up to date, so that a results file copied with it still says where its
// figures were made.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct TManagerBuild {
  std::string Name;     // as the rows name the manager
  std::string Library;  // the shared library that served malloc; empty when unknown
};

struct TMachineEnvironment {
  std::string Processor;  // the processor line
  std::string OS;         // the operating-system line
  std::string Compiler;   // CompilerName
  std::string Budget;     // the address-space budget of the runs: "32 GiB", "unlimited"
  std::string Pauses;     // "full", "short" or "none"
  std::string Updated;    // "YYYYMMDD HH:NN:SS" of the last change
  std::vector<TManagerBuild> Managers;  // in the order they first recorded rows
};

// The report's file beside a results file.
std::string EnvironmentFile(const std::string& resultsFile);

// The report of a results file; nothing when it has none. Raises EQuillbarError naming
// the file when it is not such a report.
std::optional<TMachineEnvironment> LoadMachineEnvironment(const std::string& resultsFile);

// The report of this machine now, with the managers of the report kept so far.
TMachineEnvironment DescribeThisMachine(const std::vector<TManagerBuild>& managers = {});

// Puts this machine's lines into the report and the manager into its list (library
// empty: the one known before stays), under the results file's lock; the file is
// replaced whole or not at all. A report that cannot be read is replaced; one that
// already holds the manager with its library, this system line, compiler, budget and
// pauses is left as it is.
void KeepMachineEnvironment(const std::string& resultsFile, const TManagerBuild& manager);

// "32 GiB", "512 MiB", "unlimited".
std::string BudgetText(std::uint64_t bytes);

// The local time to the second, "YYYYMMDD HH:NN:SS", as the side files beside a results
// file stamp it (the environment report, the check outcomes).
std::string LocalTimeStamp();
