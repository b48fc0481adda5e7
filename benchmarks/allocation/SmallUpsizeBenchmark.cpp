#include "benchmarks/allocation/SmallUpsizeBenchmark.h"

#include "framework/Random.h"

const TBenchmarkClass& TSmallUpsizeBench::Class() {
  return DescribedBenchmarkClass<TSmallUpsizeBench>(
      {.Name = "Small upsize benchmark",
       .Description = "Allocates a small block and immediately resizes it to a slightly bigger size. This checks "
                      " that the block upsizing behaviour of the MM is acceptable.  Benchmark submitted by Aldo "
                      "Brenner.",
       .SpeedWeight = 0.2,
       .Category = bmSingleThreadRealloc});
}

void TSmallUpsizeBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunBlocks([](void*& block) {
    NativeInt size = Random(32) + 1;
    NewMarkedBlock(block, size);
    // Random(32) may be 0: the resize to the same size is still requested.
    for (int step = 0; step < 3; ++step) {
      size += Random(32);
      ResizeMarkedBlock(block, size);
    }
  });
}
