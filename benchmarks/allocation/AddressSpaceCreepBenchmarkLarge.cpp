/*
 * Replaces ten thousand held blocks of 1 to 70,000 bytes 400 times over, freeing a slot's block
 * before allocating the next. The first fill marks just the two ends of a block; the replacements
 * also write one byte per stride. Usage is sampled with the table full.
 */
#include "benchmarks/allocation/AddressSpaceCreepBenchmarkLarge.h"

#include "framework/Random.h"
#include "platform/OptimisationBarrier.h"

namespace {

constexpr int PassCount = 400;
constexpr NativeInt Stride = 4096;

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TAddressSpaceCreepBenchLarge, .Name = "Address space creep (larger blocks)", .Category = bmSingleThreadAllocAndFree,
    .Description =
        "Allocates and deallocates thousands of large pointers in a loop, checking that the MM address "
        "space usage does not grow unbounded.  Benchmark submitted by Aldo Brenner.");

void TAddressSpaceCreepBenchLarge::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  FillBlocks([](NativeInt i) { return NewMarkedBlock(Random(70000) + 1, static_cast<std::uint8_t>(i)); });
  for (int pass = 0; pass < PassCount; ++pass)
    ReplaceBlocks([](NativeInt i) {
      const NativeInt size = Random(70000) + 1;
      auto* bytes = static_cast<std::uint8_t*>(GetMem(size));
      // The low byte of a multiple of the stride is 0.
      for (NativeInt j = 0; j < size; j += Stride) bytes[j] = static_cast<std::uint8_t>(j);
      // Written last, so it wins where both writes meet: at size 4097 the loop sets bytes 0 and
      // 4096, and this replaces the latter.
      bytes[size - 1] = static_cast<std::uint8_t>(i);
      KeepWrites(bytes);  // the writes are measured work
      return bytes;
    });
  UpdatePeakUsage();
  FreeBlocks();
}
