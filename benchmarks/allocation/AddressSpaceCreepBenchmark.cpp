/*
 * Keeps a table of 1,000,000 small blocks full while replacing every entry 50 times, so the number
 * of live blocks stays level however much traffic passes. One generator serves both the fill and
 * the replacements, so sizes are drawn the same way throughout.
 */
#include "benchmarks/allocation/AddressSpaceCreepBenchmark.h"

#include "framework/Random.h"

namespace {

constexpr int PassCount = 50;

class TAddressSpaceCreepBenchClass final : public TBenchmarkClassOf<TAddressSpaceCreepBench> {
 public:
  std::string GetBenchmarkName() const override { return "Address space creep benchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates and deallocates millions of pointers in a loop, checking that the MM address space usage does not grow unbounded.  Benchmark submitted by Aldo Brenner.";
  }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TAddressSpaceCreepBench::Class() {
  static const TAddressSpaceCreepBenchClass descriptor;
  return descriptor;
}

void TAddressSpaceCreepBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  // 1 .. 256 bytes, the low byte of the index at both ends.
  const auto newBlock = [](NativeInt i) { return NewMarkedBlock(Random(256) + 1, static_cast<std::uint8_t>(i)); };
  FillBlocks(newBlock);
  for (int pass = 0; pass < PassCount; ++pass) ReplaceBlocks(newBlock);
  // Sampled while the table is still full. FreeBlocks leaves stale pointers behind, so no entry
  // may be used after it.
  UpdatePeakUsage();
  FreeBlocks();
}
