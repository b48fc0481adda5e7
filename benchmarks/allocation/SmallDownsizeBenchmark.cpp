/*
 * Makes each block with its marker and cuts it five times by random steps, while RunBlocks loops
 * over the blocks, samples the peak and frees them.
 */
#include "benchmarks/allocation/SmallDownsizeBenchmark.h"

#include "framework/Random.h"

QUILLBAR_BENCHMARK_ANSWERS(
    TSmallDownsizeBench, .Name = "Small downsize benchmark", .Category = bmSingleThreadRealloc, .SpeedWeight = 0.2,
    .Description =
        "Allocates a small block and immediately resizes it to a smaller size. This checks  that "
        "the block downsizing behaviour of the MM is acceptable.  Benchmark submitted by Aldo "
        "Brenner.");

void TSmallDownsizeBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  RunBlocks([](void*& block) {
    NativeInt size = Random(192) + 64;
    NewMarkedBlock(block, size);
    // Once the size reaches 1 it stays 1, and the resizes are still requested.
    for (int step = 0; step < 5; ++step) {
      size -= Random(64);
      // Five cuts of up to 63 bytes can exceed the start size; the floor keeps index size - 1
      // inside the block.
      if (size < 1) size = 1;
      ResizeMarkedBlock(block, size);
    }
  });
}
