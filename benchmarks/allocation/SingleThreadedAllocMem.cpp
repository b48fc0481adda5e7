#include "benchmarks/allocation/SingleThreadedAllocMem.h"

#include <cstdint>
#include <string>
#include <utility>

#include "benchmarks/allocation/RealWorldMix.h"
#include "framework/Random.h"
#include "platform/Errors.h"
#include "platform/OptimisationBarrier.h"

namespace SingleThreadedAllocMem {

constexpr NativeInt TableSize = 1000;
constexpr int Passes = 100;
constexpr std::int32_t MaxBlockSize = 300000;

// ORs every byte of the block into an accumulator while writing the low byte of each
// offset over it; true when every byte was zero.
bool ScanAndFill(void* block, NativeInt size) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  std::uint8_t seen = 0;
  for (NativeInt offset = 0; offset < size; ++offset) {
    seen |= bytes[offset];
    bytes[offset] = static_cast<std::uint8_t>(offset);
  }
  // The writes are the measured use of the block: keep them.
  KeepWrites(bytes);
  return seen == 0;
}

}  // namespace SingleThreadedAllocMem

void TSingleThreadAllocMemBenchmark::RunBenchmark() {
  using namespace SingleThreadedAllocMem;
  TQuillbarDEVazezmark::RunBenchmark();
  ResetRandom();
  void* table[TableSize] = {};
  try {
    for (int pass = 0; pass < Passes; ++pass) {
      UpdatePeakUsage();
      for (NativeInt k = 0; k < TableSize; ++k) {
        // The entry holds no block while its replacement is requested.
        FreeMem(std::exchange(table[k], nullptr));
        const NativeInt size = Random(MaxBlockSize) + 1;
        table[k] = AllocMem(size);
        if (!ScanAndFill(table[k], size))
          throw EQuillbarError("AllocMem returned a block that was not zero initialized.");
      }
    }
  } catch (...) {
    RealWorldMix::ReleaseTable(table, TableSize, -1);
    throw;
  }
  for (NativeInt k = 0; k < TableSize; ++k) FreeMem(table[k]);
}

QUILLBAR_BENCHMARK_ANSWERS(TSingleThreadAllocMemBenchmark, .Name = "Single-threaded AllocMem",
                           .Category = bmSingleThreadAllocAndFree, .SpeedWeight = 0.5,
                           .Description =
                               "A single-threaded benchmark that tests the speed and validity of AllocMem.  "
                               "Benchmark submitted by Aldo Brenner.");
