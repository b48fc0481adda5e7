/*
 * Times reads and writes of an integer array on one worker. Execute lengthens a single dynamic
 * array by one element at a time, refills it with values 0 to 99 and has SelectionSortDescending
 * order it in place.
 */
#include "benchmarks/access/SortIntArrayBenchmark1Unit.h"

#include "framework/DynamicArray.h"
#include "framework/Random.h"

namespace SortIntArrayBenchmark1Unit {

void SelectionSortDescending(std::int32_t* a, NativeInt n) {
  // Stops before the last element, which has nothing left to compare with; lengths 0 and 1 do no
  // work.
  for (NativeInt i = 0; i < n - 1; ++i) {
    std::int32_t m = a[i];
    NativeInt p = i;
    for (NativeInt k = i + 1; k < n; ++k) {
      // For 3, 9, 9 this picks index 1, giving 9, 3, 9, and the next turn gives 9, 9, 3.
      if (a[k] > m) {
        m = a[k];
        p = k;
      }
    }
    const std::int32_t t = a[i];
    a[i] = a[p];
    a[p] = t;
  }
}

void TSortIntArrayThread::Execute() {
  TDynArray<std::int32_t> a;
  for (NativeInt n = FirstLength; n <= LastLength; ++n) {
    a.SetLength(n);
    for (NativeInt i = 0; i < n; ++i) a[i] = Random(ValueRange);
    SelectionSortDescending(a.Data(), n);
  }
  // Releases the array before the usage is sampled.
  a.SetLength(0);
  Benchmark->UpdatePeakUsage();
}

}  // namespace SortIntArrayBenchmark1Unit

void TSortIntArrayThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SortIntArrayBenchmark1Unit::TSortIntArrayThread>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TSortIntArrayThreads, .Name = "SortIntegerArrayBenchmark", .SpeedWeight = 0.75,
    .Description =
        "A benchmark that measures read and write speed to an array of Integer. Access pattern is "
        "created by  selection sorting array of random values. Measures memory usage after all blocks "
        "have been freed. Benchmark submitted by Tomas Haarup.");
