/*
 * Times the sorting of extended values through pointers, on four workers. In a round, Execute
 * resizes the block with StartRound, fills it, puts the address of each element in a new TList and
 * sorts that list with CompareExtendeds. The comparisons read the block while the sort moves
 * pointers, so the elements keep their places.
 */
#include "benchmarks/access/SortExtendedArrayBenchmark2Unit.h"

#include <memory>

#include "benchmarks/access/SortExtendedArrayBenchmark1Unit.h"
#include "framework/PointerList.h"
#include "framework/Random.h"

namespace SortExtendedArrayBenchmark2Unit {

// The block and the rounds are those of the selection-sorted benchmark.
using SortExtendedArrayBenchmark1Unit::FirstCount;
using SortExtendedArrayBenchmark1Unit::Rounds;
using SortExtendedArrayBenchmark1Unit::StartRound;
using SortExtendedArrayBenchmark1Unit::ValueRange;

// Returns a sign instead of converting the difference to int, which would turn 0.5 into 0.
int CompareExtendeds(void* a, void* b) {
  const long double d =
      LoadExtended(*static_cast<const TPaddedExtended*>(a)) - LoadExtended(*static_cast<const TPaddedExtended*>(b));
  if (d < 0) return -1;
  if (d > 0) return 1;
  return 0;
}

void TSortExtendedArrayThread::Execute() {
  for (int pass = 0; pass < Passes; ++pass) {
    TExtendedBlock block(FirstCount);
    for (int round = 0; round < Rounds; ++round) {
      const NativeInt n = StartRound(block);
      TPaddedExtended* elements = block.Elements();
      // Lives for one round: the next resize may move the block and leave the addresses in it
      // stale.
      std::unique_ptr<TList> list(new TList);
      list->SetCount(n);
      for (NativeInt i = 0; i < n; ++i) {
        StoreExtended(elements[i], static_cast<long double>(Random(ValueRange)));
        list->Put(i, &elements[i]);
      }
      list->Sort(&CompareExtendeds);
    }
    // The last list is already gone, so the sample that follows is taken with neither list nor
    // block held by this worker.
    block.Free();
    Benchmark->UpdatePeakUsage();
  }
}

}  // namespace SortExtendedArrayBenchmark2Unit

void TQuickSortExtendedArrayThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<SortExtendedArrayBenchmark2Unit::TSortExtendedArrayThread>(
      *this, BenchmarkWorkers::FourWorkers);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TQuickSortExtendedArrayThreads, .Name = "QuickSortExtendedArrayBenchmark", .SpeedWeight = 0.75,
    .Description =
        "A benchmark that measures read and write speed to an array of Extendeds. The Extended type is "
        "padded to be 16 byte. Bonus is given for 16 byte alignment of array Will also reveil cache set "
        "associativity related issues. Access pattern is created by X sorting array of random values "
        "using the QuickSort algorithm implemented in TList. Measures memory usage after all blocks have "
        "been freed. Benchmark submitted by Ivo Stelmach, based on a benchmark by Tomas Haarup.");
