#include "benchmarks/allocation/LargeBlockSpreadBenchmark.h"

TLargeBlockSpreadBench::TLargeBlockSpreadBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TLargeBlockSpreadBenchClass final : public TBenchmarkClassOf<TLargeBlockSpreadBench> {
 public:
  std::string GetBenchmarkName() const override { return "Large block spread benchmark"; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(2); }
};

}  // namespace

const TBenchmarkClass& TLargeBlockSpreadBench::Class() {
  static const TLargeBlockSpreadBenchClass descriptor;
  return descriptor;
}
