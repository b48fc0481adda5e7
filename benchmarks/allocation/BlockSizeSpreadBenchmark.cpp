/*
 * Fills the table with small blocks, samples the peak, frees everything and starts again, three
 * times over. A pass fills every entry before it frees any, so the manager must hold 2,000,000
 * blocks at once.
 */
#include "benchmarks/allocation/BlockSizeSpreadBenchmark.h"

#include "framework/Random.h"

namespace {

constexpr int PassCount = 3;

class TBlockSizeSpreadBenchClass final : public TBenchmarkClassOf<TBlockSizeSpreadBench> {
 public:
  std::string GetBenchmarkName() const override { return "Block size spread benchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates millions of small objects, checking that the MM has a decent block size spread.  Benchmark submitted by Aldo Brenner.";
  }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TBlockSizeSpreadBench::Class() {
  static const TBlockSizeSpreadBenchClass descriptor;
  return descriptor;
}

void TBlockSizeSpreadBench::RunBenchmark() {
  TQuillbarDEVazezmark::RunBenchmark();
  for (int pass = 0; pass < PassCount; ++pass) {
    // 4, 8, .. 100 bytes.
    FillBlocks([](NativeInt) { return NewMarkedBlock((Random(25) + 1) * 4, Marker); });
    // Taken while the table is full: sizes average 52 bytes, so about 104 MB is requested.
    UpdatePeakUsage();
    FreeBlocks();
  }
}
