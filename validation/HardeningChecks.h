// The hardening checks: which heap-corruption bugs the manager stops, and what it does
// with freed and new blocks. A report, never a pass or a failure: nothing of it goes
// into the results file or the challenge XML. Each check runs at each of its sizes in
// a child process of its own, which commits the fault and goes on to its end if
// nothing stops it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Process.h"

// The hidden console option that runs one check at one size.
constexpr const char* HardeningChildOption = "--hardening-child";

// A hardening child that runs longer is ended: "timed out".
constexpr std::uint32_t HardeningChildTimeLimitMs = 20000;

enum class THardeningOutcome {
  Stopped,    // the child ended by abort or an exit of its own after the fault
  Crashed,    // a segmentation or bus fault: the fault ran off a mapping
  NotCaught,  // the child went on past the fault to its end
  TimedOut,   // ended after HardeningChildTimeLimitMs
  Measured,   // a check that measures: its figures
};

// "stopped by the manager", "crashed", "not caught", "timed out", "measured".
const char* HardeningOutcomeName(THardeningOutcome outcome);

struct THardeningCheck {
  const char* Name;                 // family and shape, e.g. "Double free, immediate"
  std::vector<std::size_t> Sizes;   // the block sizes it runs at; {0}: one run without a size
  void (*Run)(std::size_t size);    // commits the fault, or measures and reports figures
  bool Measures = false;            // true: a check of figures, not of a fault
  int Starts = 1;                   // child starts whose figures are put together
  // Puts the figures of all starts into one text (null: the one start's figure).
  std::string (*Summarise)(const std::vector<std::string>& figures) = nullptr;
};

const std::vector<THardeningCheck>& HardeningChecks();
// The check of that name, or null.
const THardeningCheck* FindHardeningCheck(const std::string& name);

// "8 B", "4 KiB", "256 KiB", "1 MiB"; "" for a check without a size.
std::string HardeningSizeText(std::size_t size);

struct THardeningResult {
  std::string Check;
  std::size_t Size = 0;
  THardeningOutcome Outcome = THardeningOutcome::NotCaught;
  int Signal = 0;       // the signal that ended the child, or 0
  int ExitCode = -1;    // its exit code, or -1
  std::string Message;  // the manager's first line on standard error, or the figures
};

// Child side: runs the check at the size, writes "figure ..." lines or, after a fault
// that nothing stopped, "reached-end", and ends the process. 2 for an unknown check.
int RunHardeningChild(const std::string& name, std::size_t size);

// What a child's end means for its check.
THardeningResult InterpretHardeningChild(const THardeningCheck& check, std::size_t size,
                                         const TProcessOutcome& process);

// Runs the check at the size in children of command (this executable and the child
// option): one start, or its number of starts with their figures put together.
THardeningResult RunHardeningCheck(const std::vector<std::string>& command, const THardeningCheck& check,
                                   std::size_t size, std::uint64_t budgetBytes, std::uint32_t timeLimitMs);

// Runs every check at every size in children of command (this executable and the
// child option), under the budget given; onResult is called after each.
std::vector<THardeningResult> RunHardeningChecks(const std::vector<std::string>& command, std::uint64_t budgetBytes,
                                                 const std::function<void(const THardeningResult&)>& onResult);

// One line of the report: the check, the size, the outcome (and message or figures).
std::string FormatHardeningLine(const THardeningResult& result);
// "stopped 31 of 64, crashed 6, not caught 25, timed out 2" over the fault checks.
std::string FormatHardeningSummary(const std::vector<THardeningResult>& results);
// The results as a JSON array of {check, size, outcome, signal, exitCode, message}.
std::string FormatHardeningJson(const std::vector<THardeningResult>& results);
