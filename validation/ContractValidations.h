// The contract validations: what C and C++ programs rely on from any malloc beyond
// the two lists (overflowing sizes, aligned allocation, the C++ operators, the usable
// size, the edge calls, fork with threads, threads that end, aligned blocks freed on
// another thread). A list of its own, run like the other two, one child per check.
#pragma once
#include <cstdint>
#include <vector>

#include "validation/MMValidation.h"

// The list, in the order of running; each step carries its one-line purpose.
const std::vector<TValidationStep>& ContractValidationList();

// A resident set after the threads of "Contract: threads that end" that exceeds the
// one before them by more than this fails the check.
constexpr std::uint64_t ThreadsThatEndResidentBoundBytes = 64ull << 20;
// A forked child of "Contract: fork with threads" that has not ended by then fails it.
constexpr std::uint32_t ForkedChildTimeLimitMs = 5000;
