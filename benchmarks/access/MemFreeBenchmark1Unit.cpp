/*
 * One worker allocates and frees a long run of small blocks, sleeps, and then samples the usage.
 * The order matters: a sample taken before the frees would count the live blocks.
 */
#include "benchmarks/access/MemFreeBenchmark1Unit.h"

#include <cmath>

#include "framework/DynamicArray.h"
#include "platform/Clock.h"
#include "platform/MemoryManager.h"

namespace MemFreeBenchmark1Unit {

void AllocateAndFreeRisingBlocks() {
  TDynArray<void*> blocks;
  blocks.SetLength(BlockCount);
  double x = 1.0;
  NativeInt held = 0;
  try {
    // held rises only after GetMem has returned, so on an error it counts exactly the blocks to
    // give back.
    for (; held < BlockCount; ++held) {
      // Raised before use: the first request is 1.001, rounded to 1 byte, and the last is about
      // 601.
      x += 0.001;
      // Nearest integer, halves to even: the rounding mode in force.
      blocks[held] = GetMem(static_cast<NativeInt>(std::nearbyint(x)));
    }
  } catch (...) {
    // The error being handled is the one to report, not a refused free.
    for (NativeInt i = 0; i < held; ++i) SysFreeMemUnchecked(blocks[i]);
    throw;
  }
  for (NativeInt i = 0; i < BlockCount; ++i) FreeMem(blocks[i]);
  blocks.SetLength(0);
}

void TMemFreeThread1::Execute() {
  AllocateAndFreeRisingBlocks();
  Sleep(PauseMs);
  Benchmark->UpdatePeakUsage();
}

}  // namespace MemFreeBenchmark1Unit

void TMemFreeThreads1::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<MemFreeBenchmark1Unit::TMemFreeThread1>(*this, BenchmarkWorkers::OneWorker);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TMemFreeThreads1, .Name = "MemFree1", .Category = bmSingleThreadAllocAndFree, .SpeedWeight = 0.0,
    .Description =
        "A benchmark that measures how much memory is left unfreed after heavy work Benchmark submitted "
        "by Tomas Haarup.");
