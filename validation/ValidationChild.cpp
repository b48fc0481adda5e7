/*
 * Runs one validation in a process of its own and turns what that process printed, and how it
 * ended, into an outcome. The runner appends a name and a seed to the command. The child looks the
 * name up, seeds the generator, runs the procedure and prints a verdict with the generator's final
 * state. Marker lines around a free let the runner tell an expected abort from a crash, so both
 * sides share the same line constants.
 */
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

// Writes word, and the number when withNumber, as one line: no heap, no stdio buffer,
// so nothing is left unwritten when the next free stops the process.
void Report(const char* word, bool withNumber = false, std::uint32_t number = 0) {
  char line[64];
  std::size_t n = 0;
  // Stopping the word at 52 characters keeps 12 bytes for the longest tail: a space, the ten
  // digits of 4294967295 and the newline.
  for (const char* c = word; *c != 0 && n < sizeof line - 12; ++c) line[n++] = *c;
  if (withNumber) {
    char digits[10];
    std::size_t count = 0;
    // Digits come out lowest first and are copied back in reverse; testing at the end makes 0
    // print as "0".
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    line[n++] = ' ';
    while (count > 0) line[n++] = digits[--count];
  }
  line[n++] = '\n';
  WriteStandardOutput(line, n);
}

}  // namespace

// ---- child side ----

int RunValidationChild(const std::string& name, std::uint32_t seed) {
  const TValidationStep* step = FindValidationStep(name);
  if (step == nullptr) {
    std::fprintf(stderr, "Unknown validation '%s'\n", name.c_str());
    return 2;
  }
  inChild = true;
  RandSeed.store(seed);
  TMMValidation validation;
  validation.ChildCommand.clear();
  if (step->PrepareHeap != nullptr) step->PrepareHeap();
  const bool passed = RunValidationProcedure(validation, step->Procedure);
  Report(passed ? PassedWord : FailedWord, true, RandSeed.load());
  // A failed validation also exits with 0, because the verdict travels in the report line.
  return 0;
}

void ExpectRefusedFree(bool expected) {
  if (inChild) Report(expected ? RefusalExpectedLine : RefusalOverLine);
}

// ---- runner side ----

TChildValidationOutcome RunValidationInChild(const std::vector<std::string>& command, const std::string& name,
                                             std::uint32_t seed, std::uint32_t timeLimitMs,
                                             std::uint64_t budgetBytes) {
  std::vector<std::string> argv = command;
  argv.push_back(name);
  argv.push_back(std::to_string(seed));
  // The budget given binds the child whether or not one binds this process.
  return InterpretChildOutcome(RunProcess(argv, {AddressSpaceSetting(budgetBytes)}, timeLimitMs), timeLimitMs);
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
    // Marker lines carry no number, so reading the seed fails and they never count as a verdict;
    // "passed 42" gives Passed with Seed 42.
    if (words >> word >> seed && (word == PassedWord || word == FailedWord)) {
      outcome.Passed = word == PassedWord;
      outcome.SeedReported = true;
      outcome.Seed = seed;
    }
  }
  // The order matters: a timeout or a signal overrides a verdict already printed, and an abort
  // passes only while the last marker read is the expecting one.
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
