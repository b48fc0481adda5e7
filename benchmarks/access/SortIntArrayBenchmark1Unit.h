// Selection sort of integer arrays that grow from 500 to 1500 elements, on one worker.
#pragma once
#include <cstdint>

#include "benchmarks/access/BenchmarkWorkers.h"
#include "framework/BenchmarkClassUnit.h"

QUILLBAR_BENCHMARK(TSortIntArrayThreads);

namespace SortIntArrayBenchmark1Unit {

constexpr NativeInt FirstLength = 500;
constexpr NativeInt LastLength = 1500;
constexpr std::int32_t ValueRange = 100;

// Sorts a[0 .. n) in descending order: each position takes the first largest of the
// rest, by a swap that happens also when it stays in place.
void SelectionSortDescending(std::int32_t* a, NativeInt n);

// One array, set to each length in turn, filled with random values and sorted; then
// freed, and the usage sampled once.
class TSortIntArrayThread : public BenchmarkWorkers::TBenchmarkThread {
 protected:
  void Execute() override;
};

}  // namespace SortIntArrayBenchmark1Unit
