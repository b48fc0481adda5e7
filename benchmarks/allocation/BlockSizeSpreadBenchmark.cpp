#include "benchmarks/allocation/BlockSizeSpreadBenchmark.h"

TBlockSizeSpreadBench::TBlockSizeSpreadBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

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
