#include "benchmarks/allocation/LargeBlockSpreadBenchmark.h"

TLargeBlockSpreadBench::TLargeBlockSpreadBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
  SkipReason = "This family is not built in this version of the program.";
}

namespace {

class TLargeBlockSpreadBenchClass final : public TBenchmarkClassOf<TLargeBlockSpreadBench> {
 public:
  std::string GetBenchmarkName() const override { return "Large block spread benchmark"; }
  std::string GetBenchmarkDescription() const override {
    return "Allocates a few random sized large blocks (>64K), checking that the MM manages large blocks efficiently.  Benchmark submitted by Aldo Brenner.";
  }
  TBenchmarkCategory GetCategory() const override { return bmSingleThreadAllocAndFree; }
};

}  // namespace

const TBenchmarkClass& TLargeBlockSpreadBench::Class() {
  static const TLargeBlockSpreadBenchClass descriptor;
  return descriptor;
}
