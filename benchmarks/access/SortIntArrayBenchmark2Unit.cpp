/*
 * Times TList's sort on integers stored in the pointer slots themselves, on one worker. For each
 * count Execute builds a list, fills it, sorts it with CompareIntegers and lets it go before the
 * next, so no block is allocated per integer.
 */
#include "benchmarks/access/SortIntArrayBenchmark2Unit.h"

#include <memory>

#include "framework/PointerList.h"
#include "framework/Random.h"

namespace SortIntArrayBenchmark2Unit {

// The pointers are never dereferenced: their low 32 bits are the integers. Values here are 0 to
// 99, so 7 against 42 gives -35 and no difference overflows.
int CompareIntegers(void* a, void* b) {
  // Wraps like the 32-bit subtraction it stands for.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(reinterpret_cast<NativeUInt>(a)) -
                                   static_cast<std::uint32_t>(reinterpret_cast<NativeUInt>(b)));
}

void TSortIntArrayThread::Execute() {
  for (int pass = 0; pass < Passes; ++pass) {
    for (NativeInt n = FirstCount; n <= LastCount; ++n) {
      std::unique_ptr<TList> list(new TList);
      list->SetCount(n);
      for (NativeInt i = 0; i < n; ++i)
        list->Put(i, reinterpret_cast<void*>(static_cast<NativeInt>(Random(ValueRange))));
      list->Sort(&CompareIntegers);
    }
    // By now every list of the pass has been destroyed.
    Benchmark->UpdatePeakUsage();
  }
}

}  // namespace SortIntArrayBenchmark2Unit

void TQuickSortIntArrayThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SortIntArrayBenchmark2Unit::TSortIntArrayThread>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TQuickSortIntArrayThreads, .Name = "QuickSortIntegerArrayBenchmark", .SpeedWeight = 0.75,
    .Description =
        "A benchmark that measures read and write speed to an array of Integer. Access pattern is "
        "created by  selection sorting array of random values using the QuickSort algorithm implemented "
        "in TList.. Measures memory usage after all blocks have been freed. Benchmark submitted by Ivo "
        "Stelmach, based on a benchmark by Tomas Haarup.");
