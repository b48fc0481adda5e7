// Quicksort of integers held in pointer lists of 500 to 1500 items, on one worker.
#pragma once
#include <cstdint>

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TQuickSortIntArrayThreads);

namespace SortIntArrayBenchmark2Unit {

constexpr int Passes = 20;
constexpr NativeInt FirstCount = 500;
constexpr NativeInt LastCount = 1500;
constexpr std::int32_t ValueRange = 100;

// The first item's integer minus the second's, as a signed 32-bit difference.
int CompareIntegers(void* a, void* b);

// Each pass: for every count a new list filled with random integers, sorted and
// freed; then the usage sampled.
class TSortIntArrayThread : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace SortIntArrayBenchmark2Unit
