/*
 * Makes each block and grows it three times by random steps; RunBlocks holds all the blocks until
 * the peak is sampled.
 */
#include "benchmarks/allocation/SmallUpsizeBenchmark.h"

#include "framework/Random.h"

QUILLBAR_BENCHMARK_ANSWERS(
    TSmallUpsizeBench, .Name = "Small upsize benchmark", .Category = bmSingleThreadRealloc, .SpeedWeight = 0.2,
    .Description =
        "Allocates a small block and immediately resizes it to a slightly bigger size. This checks "
        " that the block upsizing behaviour of the MM is acceptable.  Benchmark submitted by Aldo "
        "Brenner.");

void TSmallUpsizeBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunBlocks([](void*& block) {
    // The + 1 rules out a size of 0, for which the marker write at size - 1 would fall before the
    // block.
    NativeInt size = Random(32) + 1;
    NewMarkedBlock(block, size);
    // Random(32) may be 0: the resize to the same size is still requested.
    for (int step = 0; step < 3; ++step) {
      size += Random(32);
      ResizeMarkedBlock(block, size);
    }
  });
}
