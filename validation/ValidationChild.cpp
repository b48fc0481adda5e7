#include "validation/ValidationChild.h"

#include <cstdio>
#include <sstream>

#include "framework/Random.h"
#include "platform/AddressSpace.h"
#include "validation/MMValidation.h"

// The child's report, one line each on standard output.
namespace {

constexpr const char* RefusalExpectedLine = "refusal-expected";
constexpr const char* RefusalOverLine = "refusal-over";
constexpr const char* PassedWord = "passed";
constexpr const char* FailedWord = "failed";

bool inChild = false;

void Report(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);  // before the free that may stop the process
}

}  // namespace

// ---- child side ----

int RunValidationChild(const std::string& name, std::uint32_t seed) {
  const TValidationProcedure procedure = FindValidationProcedure(name);
  if (procedure == nullptr) {
    std::fprintf(stderr, "Unknown validation '%s'\n", name.c_str());
    return 2;
  }
  inChild = true;
  RandSeed.store(seed);
  TMMValidation validation;
  validation.ChildCommand.clear();
  const bool passed = RunValidationProcedure(validation, procedure);
  Report(std::string(passed ? PassedWord : FailedWord) + " " + std::to_string(RandSeed.load()));
  return 0;
}

void ExpectRefusedFree(bool expected) {
  if (inChild) Report(expected ? RefusalExpectedLine : RefusalOverLine);
}

// ---- runner side ----

TChildValidationOutcome RunValidationInChild(const std::vector<std::string>& command, const std::string& name,
                                             std::uint32_t seed, std::uint32_t timeLimitMs) {
  std::vector<std::string> argv = command;
  argv.push_back(name);
  argv.push_back(std::to_string(seed));
  // The configured budget, which binds the child whether or not it binds this process.
  return InterpretChildOutcome(RunProcess(argv, {ChildAddressSpaceSetting()}, timeLimitMs), timeLimitMs);
}

TChildValidationOutcome InterpretChildOutcome(const TProcessOutcome& process, std::uint32_t timeLimitMs) {
  TChildValidationOutcome outcome;
  bool refusalExpected = false;
  std::istringstream lines(process.Output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line == RefusalExpectedLine) refusalExpected = true;
    if (line == RefusalOverLine) refusalExpected = false;
    std::istringstream words(line);
    std::string word;
    std::uint32_t seed = 0;
    if (words >> word >> seed && (word == PassedWord || word == FailedWord)) {
      outcome.Passed = word == PassedWord;
      outcome.SeedReported = true;
      outcome.Seed = seed;
    }
  }
  if (process.TimedOut) {
    outcome.Passed = false;
    outcome.Note = "ended after the time limit of " + std::to_string(timeLimitMs / 1000) + " s";
  } else if (EndedByAbort(process) && refusalExpected) {
    outcome.Passed = true;
    outcome.Note = "the memory manager refused the free by stopping the process (SIGABRT)";
  } else if (process.Signal != 0) {
    outcome.Passed = false;
    outcome.Note = "ended by " + SignalName(process.Signal);
  } else if (!outcome.SeedReported) {
    outcome.Note = "ended with exit code " + std::to_string(process.ExitCode) + " without a result";
  }
  return outcome;
}
