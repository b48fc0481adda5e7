#include "benchmarks/allocation/SmallUpsizeBenchmark.h"

TSmallUpsizeBench::TSmallUpsizeBench(const TBenchmarkClass& benchmarkClass) : TQuillbarDEVazezmark(benchmarkClass) {
  CanRun = false;
}

namespace {

class TSmallUpsizeBenchClass final : public TBenchmarkClassOf<TSmallUpsizeBench> {
 public:
  std::string GetBenchmarkName() const override { return "Small upsize benchmark"; }
  double GetSpeedWeight() const override { return 0.2; }
  TBenchmarkCategory GetCategory() const override { return static_cast<TBenchmarkCategory>(0); }
};

}  // namespace

const TBenchmarkClass& TSmallUpsizeBench::Class() {
  static const TSmallUpsizeBenchClass descriptor;
  return descriptor;
}
