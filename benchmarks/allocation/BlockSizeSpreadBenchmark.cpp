#include "benchmarks/allocation/BlockSizeSpreadBenchmark.h"

TBlockSizeSpreadBench::TBlockSizeSpreadBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TBlockSizeSpreadBenchClass final : public TBenchmarkClassOf<TBlockSizeSpreadBench> {
 public:
  std::string GetBenchmarkName() const override { return "Block size spread benchmark"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TBlockSizeSpreadBench::Class() {
  static const TBlockSizeSpreadBenchClass descriptor;
  return descriptor;
}
