// Padded extended values put in order by an outer-pairs pass and a selection sort, on
// four workers of rising priority.
#pragma once
#include <cstdint>

#include "benchmarks/access/BenchmarkWorkers.h"
#include "benchmarks/access/PaddedExtended.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSortExtendedArrayThreads);

namespace SortExtendedArrayBenchmark1Unit {

constexpr NativeInt FirstCount = 100;
constexpr int Rounds = 8;
constexpr std::int32_t CountRange = 10000 - FirstCount;
constexpr std::int32_t ValueRange = 2147483647;

// The count of a round, 100 to 9999 at random; the block is resized to it.
NativeInt StartRound(TExtendedBlock& block);

// The X pass: the outer pairs from both ends towards the middle, each put in order.
void XPass(TPaddedExtended* elements, NativeInt n);
// Sorts ascending from the top: element c takes the first largest of 0 .. c, by a swap
// that happens also when it stays in place.
void SelectionPass(TPaddedExtended* elements, NativeInt n);

// One block, resized to a random count each round, filled with random values and
// sorted by both passes; then freed, and the usage sampled once.
class TSortExtendedArrayThread : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace SortExtendedArrayBenchmark1Unit
