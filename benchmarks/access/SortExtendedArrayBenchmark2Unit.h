// Padded extended values put in order through a pointer list's quicksort, on four
// workers of rising priority; the values themselves stay where they are.
#pragma once

#include "benchmarks/access/BenchmarkWorkers.h"
#include "benchmarks/access/PaddedExtended.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TQuickSortExtendedArrayThreads);

namespace SortExtendedArrayBenchmark2Unit {

constexpr int Passes = 10;

// The sign of the first value minus the second, in extended precision: -1, 0 or 1.
int CompareExtendeds(void* a, void* b);

// Each pass: one block, resized to a random count each round and filled with random
// values, whose element addresses a new list sorts; then freed, and the usage sampled.
class TSortExtendedArrayThread : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace SortExtendedArrayBenchmark2Unit
