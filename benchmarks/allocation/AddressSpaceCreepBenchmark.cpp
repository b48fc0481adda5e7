/*
 * Replaces a million held blocks 50 times over, in index order. A slot's old block is freed just
 * before its new one is allocated, so the number of live blocks stays within one of a million
 * throughout the passes.
 */
#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

#include "framework/Random.h"

namespace {

constexpr int PassCount = 50;

}  // namespace

QUILLBAR_BENCHMARK_ANSWERS(
    TAddressSpaceCreepBench, .Name = "Address space creep benchmark", .Category = bmSingleThreadAllocAndFree,
    .Description =
        "Allocates and deallocates millions of pointers in a loop, checking that the MM address space "
        "usage does not grow unbounded.  Benchmark submitted by Aldo Brenner.");

void TAddressSpaceCreepBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // 1 .. 256 bytes, the low byte of the index at both ends.
  const auto newBlock = [](NativeInt i) { return NewMarkedBlock(Random(256) + 1, static_cast<std::uint8_t>(i)); };
  FillBlocks(newBlock);
  for (int pass = 0; pass < PassCount; ++pass) ReplaceBlocks(newBlock);
  // Sampled while the table is full, before the final frees.
  UpdatePeakUsage();
  FreeBlocks();
}
