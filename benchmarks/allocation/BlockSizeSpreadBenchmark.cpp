/*
 * Runs three passes that each fill the table with marked blocks of random small sizes and then
 * empty it.
 */
#include "benchmarks/allocation/BlockSizeSpreadBenchmark.h"

#include "framework/Random.h"

namespace {

constexpr int PassCount = 3;

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TBlockSizeSpreadBench, .Name = "Block size spread benchmark", .Category = bmSingleThreadAllocAndFree,
    .Description =
        "Allocates millions of small objects, checking that the MM has a decent block size spread.  "
        "Benchmark submitted by Aldo Brenner.");

void TBlockSizeSpreadBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  for (int pass = 0; pass < PassCount; ++pass) {
    // 4, 8, .. 100 bytes.
    FillBlocks([](NativeInt) { return NewMarkedBlock((Random(25) + 1) * 4, Marker); });
    // Sampled before FreeBlocks, while this pass's blocks are still held; after it the peak would
    // miss them.
    UpdatePeakUsage();
    FreeBlocks();
  }
}
