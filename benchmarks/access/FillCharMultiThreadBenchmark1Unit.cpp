/*
 * Runs two workers at once, each with its own blocks, and returns when both are finished. In a
 * pass a worker holds all five blocks together, 5,600,000 bytes, and fills the whole set before
 * starting it again.
 */
#include "benchmarks/access/FillCharMultiThreadBenchmark1Unit.h"

#include <cstdint>

#include "benchmarks/access/FastCopyAndFill.h"
#include "platform/MemoryManager.h"

namespace FillCharMultiThreadBenchmark1Unit {

constexpr int Passes = 33;
constexpr int FillsPerPass = 3;
constexpr int BlockCount = 5;
constexpr NativeInt BlockSizes[BlockCount] = {300000, 650000, 900000, 1250000, 2500000};
// "A" to "E", one per block.
constexpr std::uint8_t FillValues[BlockCount] = {65, 66, 67, 68, 69};

// The length of this array sets the number of workers, which may not exceed MaxWorkers.
constexpr TThreadPriority TwoWorkers[] = {TThreadPriority::Normal, TThreadPriority::Normal};

void TFillCharThread::Execute() {
  void* blocks[BlockCount] = {};
  try {
    for (int pass = 0; pass < Passes; ++pass) {
      for (int k = 0; k < BlockCount; ++k) blocks[k] = GetMem(BlockSizes[k]);
      for (int fill = 0; fill < FillsPerPass; ++fill)
        for (int k = 0; k < BlockCount; ++k) FillCharSSE(blocks[k], BlockSizes[k], FillValues[k]);
      for (void*& block : blocks) {
        FreeMem(block);
        // A cleared entry keeps the handler from freeing the block a second time if a later pass
        // fails.
        block = nullptr;
      }
    }
  } catch (...) {
    // A pass that failed half-way frees what it holds.
    for (void* block : blocks) FreeMem(block);
    // Rethrown so that RunWorkers can find the error through FatalException.
    throw;
  }
  // The other worker may still hold its blocks at this point.
  Benchmark->UpdatePeakUsage();
}

}  // namespace FillCharMultiThreadBenchmark1Unit

void TFillCharThreads::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  BenchmarkWorkers::RunWorkers<FillCharMultiThreadBenchmark1Unit::TFillCharThread>(
      *this, FillCharMultiThreadBenchmark1Unit::TwoWorkers);
}

QUILLBAR_BENCHMARK_ANSWERS(
    TFillCharThreads, .Name = "FillCharMultiThread",
    .Description =
        "A benchmark that measures write speed to allocated block - gives bonus for 16 byte alignment Measures "
        "memory usage after all blocks have been freed Benchmark submitted by Tomas Haarup.");
