/*
 * Lets the sizes of a fixed set of blocks wander at random, with one reallocation per step.
 * Pointers and Sizes are kept in step by index, and blocks left at the end of the run stay
 * allocated until the destructor frees them.
 */
#include "benchmarks/allocation/ReallocMemBenchmark.h"

#include <cstdlib>

#include "framework/Random.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr int StepCount = 1000000;
constexpr std::int32_t DeltaRange = 2048;  // each step moves a size by -1024 .. +1023

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TReallocBench, .Name = "ReallocMem benchmark", .Category = bmSingleThreadRealloc,
    .Description =
        "Allocates lots of pointers of random sizes and continues to grow/shrink them randomly in "
        "a loop.  Benchmark submitted by Aldo Brenner.");

TReallocBench::~TReallocBench() {
  for (void*& block : Pointers) ReallocMem(block, 0);
}

void TReallocBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  for (int step = 0; step < StepCount; ++step) {
    const std::int32_t index = Random(BlockCount);
    const std::int32_t delta = Random(DeltaRange);
    // The absolute value reflects a walk below zero: size 100 with delta 0 gives |100 - 1024| =
    // 924.
    const std::int32_t newSize = std::abs(Sizes[index] + delta - DeltaRange / 2);
    Sizes[index] = newSize;
    // Allocates from null, frees at size 0 (leaving null), resizes otherwise.
    ReallocMem(Pointers[index], newSize);
    if (newSize > 0) {
      char* block = static_cast<char*>(Pointers[index]);
      block[0] = 1;
      // At size 1 this is the same byte as the write above, still inside the block.
      block[newSize - 1] = 2;
      KeepWrites(block);  // the writes are measured work
    }
  }
  UpdatePeakUsage();
}
