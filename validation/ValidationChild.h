// One validation in a child process: the child's side (run it, report pass or fail and
// the generator's seed) and the runner's side (start the child, read its report).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Process.h"

// The hidden console option that runs one validation.
constexpr const char* ValidationChildOption = "--validation-child";

// Child side: gives the heap the history the named validation needs, runs it with the
// generator's seed set to seed and writes its report on standard output. Returns the
// exit code: 0 after a report, 2 for an unknown name. Report lines are written with
// write(2) from a fixed buffer: the heap is the manager's, under test, and a line
// written between two of a validation's calls must not change what it sees.
int RunValidationChild(const std::string& name, std::uint32_t seed);

// Marks the span of a free that the memory manager should refuse. In a child, the
// runner reads a SIGABRT within it as the manager's refusal; elsewhere it does nothing.
void ExpectRefusedFree(bool expected);

struct TChildValidationOutcome {
  bool Passed = false;
  bool SeedReported = false;
  std::uint32_t Seed = 0;
  std::string Note;  // why the child ended abnormally; empty after a plain report
};

// Runner side: runs command + {name, seed} with the address-space budget given.
TChildValidationOutcome RunValidationInChild(const std::vector<std::string>& command, const std::string& name,
                                             std::uint32_t seed, std::uint32_t timeLimitMs,
                                             std::uint64_t budgetBytes);

// What a child's end means for its validation.
TChildValidationOutcome InterpretChildOutcome(const TProcessOutcome& process, std::uint32_t timeLimitMs);
