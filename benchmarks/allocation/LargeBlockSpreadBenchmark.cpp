/*
 * Fills the table with blocks of random size, writing each in full, reads the peak while they are
 * held and frees them, five times over.
 */
#include "benchmarks/allocation/LargeBlockSpreadBenchmark.h"

#include "framework/Random.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr int PassCount = 5;

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TLargeBlockSpreadBench, .Name = "Large block spread benchmark", .Category = bmSingleThreadAllocAndFree,
    .Description =
        "Allocates a few random sized large blocks (>64K), checking that the MM manages large blocks "
        "efficiently.  Benchmark submitted by Aldo Brenner.");

void TLargeBlockSpreadBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  for (int pass = 0; pass < PassCount; ++pass) {
    FillBlocks([](NativeInt) {
      // Random(3) gives 0 to 2, so a block has 65,537, 131,074 or 196,611 bytes.
      const NativeInt size = (Random(3) + 1) * SizeStep;
      auto* bytes = static_cast<std::uint8_t*>(GetMem(size));
      // Every byte holds the low byte of its offset.
      for (NativeInt j = 0; j < size; ++j) bytes[j] = static_cast<std::uint8_t>(j);
      KeepWrites(bytes);  // the writes are measured work
      return bytes;
    });
    // Read before FreeBlocks, while the whole table is still held.
    UpdatePeakUsage();
    FreeBlocks();
  }
}
